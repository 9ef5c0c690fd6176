#pragma once
// The application's updates as the user meets them: owns the release site's client (set up
// from the install folder's update settings) and the watcher for the life of the main
// screen, opens the update dialog for each offer and shows the watcher's answers in the
// message bar.

#include "platform/update_settings.h"
#include "update/update_service.h"
#include "update/update_watcher.h"
#include "update/widgets/update_dialog.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pellara {

class UpdateDialogState;

class UpdatePrompt : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs; checks start at once.
    explicit UpdatePrompt(QWidget* window);
    ~UpdatePrompt() override;

    UpdateWatcher& watcher() { return *_watcher; }
    UpdateDialog* dialog() const { return _dialog; }

private:
    UpdatePrompt(QWidget* window, const UpdateSettings& settings);
    void _offer(const Release& release);

    QPointer<QWidget> _window;
    UpdateService _service;
    std::unique_ptr<UpdateWatcher> _watcher;
    UpdateDialogState* _state = nullptr;
    QPointer<UpdateDialog> _dialog;
};

} // namespace pellara
