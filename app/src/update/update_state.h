#pragma once
// The application's updates for the life of the process: the release site's client, the
// watcher that decides when to check, and the state of the offer on show. A download goes on
// whatever happens to the window whose dialog started it; a view (UpdatePrompt) shows each
// offer and the watcher's short answers, and an offer still open when it appears.

#include "update/update_dialog_state.h"
#include "update/update_service.h"
#include "update/update_watcher.h"

#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellara {

class UpdateState : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::optional<QString>()> appVersion; // none: not installed, no checks
        UpdateDialogState::Hooks dialog; // the end of the application
        std::function<bool()> packageManaged; // true: a system package's install, no checks
    };

    // The process's: the install folder's update settings, its checks started
    // (after clearing what an update cut short left behind). A child of the application.
    static UpdateState& instance();

    UpdateState(QUrl releasesUrl, std::optional<QList<QSslCertificate>> siteRoots, Hooks hooks,
        UpdateWatcher::Timings timings = {}, QObject* parent = nullptr);

    // Starts the watcher's checks.
    void start() { _watcher.start(); }

    UpdateWatcher& watcher() { return _watcher; }
    // The offer whose dialog the user has not closed yet (downloading, perhaps); none else.
    UpdateDialogState* openOffer() const { return _open ? _offer : nullptr; }
    // The user closed the offer's dialog.
    void dialogClosed();

Q_SIGNALS:
    // A release to offer in a dialog over the window.
    void offered(pellara::UpdateDialogState& offer);
    // A short answer for the message bar.
    void say(const QString& text);

private:
    void _make(const Release& release);

    Hooks _hooks;
    UpdateService _service;
    UpdateWatcher _watcher;
    UpdateDialogState* _offer = nullptr; // child; kept until the next offer
    bool _open = false;
};

} // namespace pellara
