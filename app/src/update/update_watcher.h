#pragma once
// Decides when to look for a new release and whether to offer it: 15 s after start, every
// 6 hours, on coming back to the foreground more than 30 minutes after the last check, and
// when the user asks from the tray. An install that a system package owns is never checked:
// the tray's request is answered with where its updates come from. Offers go out as `offer`, short answers as `say`; whoever
// shows the dialog calls dialogClosed() when it closes.

#include "update/release.h"
#include "update/update_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace pellara {

class UpdateWatcher : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int firstMs = 15 * 1000;
        int periodMs = 6 * 60 * 60 * 1000;
        qint64 resumeAfterMs = 30 * 60 * 1000;
    };
    struct Hooks {
        std::function<std::optional<QString>()> appVersion; // none: not installed, no checks
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // True: a system package owns the install; nothing is checked, the tray is told so.
        std::function<bool()> packageManaged;
    };

    UpdateWatcher(UpdateService& service, Hooks hooks, Timings timings, QObject* parent = nullptr);
    UpdateWatcher(UpdateService& service, Hooks hooks, QObject* parent = nullptr)
        : UpdateWatcher(service, std::move(hooks), Timings {}, parent)
    {
    }

    // Starts both timers and listens to the application's state and the tray's request.
    void start();

    QCoro::Task<> _check(bool asked = false);
    // The application's state changed (QGuiApplication::applicationStateChanged).
    void _stateChanged(Qt::ApplicationState state);
    void dialogClosed();

    bool showing() const { return _showing; }
    const std::optional<QString>& dismissedVersion() const { return _dismissed; }
    const std::optional<QDateTime>& lastCheck() const { return _lastCheck; }

Q_SIGNALS:
    void offer(const pellara::Release& release);
    void say(const QString& text);
    void checked(); // one check has ended, whatever its outcome

private:
    void _say(const QString& text) { Q_EMIT say(text); }

    UpdateService& _service;
    Hooks _hooks;
    Timings _timings;
    QTimer _oneShot;
    QTimer _periodic;
    std::optional<QDateTime> _lastCheck;
    std::optional<QString> _dismissed;
    std::optional<QString> _offered;
    bool _showing = false;
};

} // namespace pellara
