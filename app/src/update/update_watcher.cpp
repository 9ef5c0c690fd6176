/*
 * Brings the two timers, the return to the foreground and the tray's request together in _check(),
 * which asks the service for the latest release and compares it with the installed version. The
 * outcome leaves as `offer`, or as `say` when the user asked. `_showing` holds from an offer until
 * dialogClosed(), and no check goes out meanwhile.
 */
#include "update/update_watcher.h"

#include "core/async.h"
#include "platform/system_layer.h"

#include <QGuiApplication>
#include <QPointer>

namespace pellara {

UpdateWatcher::UpdateWatcher(UpdateService& service, Hooks hooks, Timings timings, QObject* parent)
    : QObject(parent)
    , _service(service)
    , _hooks(std::move(hooks))
    , _timings(timings)
{
    _oneShot.setSingleShot(true);
    _oneShot.setInterval(_timings.firstMs);
    _periodic.setInterval(_timings.periodMs);
    connect(&_oneShot, &QTimer::timeout, this, [this] { detach(_check()); });
    connect(&_periodic, &QTimer::timeout, this, [this] { detach(_check()); });
}

void UpdateWatcher::start()
{
    _oneShot.start();
    _periodic.start();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &UpdateWatcher::_stateChanged);
    // This callback has no receiver object to end it, unlike the connections above, so the guarded
    // pointer tells whether the watcher still exists.
    QPointer self(this);
    systemLayer().onUpdateCheckRequested([self] {
        if (self)
            detach(self->_check(true));
    });
}

void UpdateWatcher::_stateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // With no check so far, coming to the front checks at once. Otherwise the gap must exceed the
    // limit: by default exactly 30 minutes is not enough.
    if (!_lastCheck || _lastCheck->msecsTo(_hooks.now()) > _timings.resumeAfterMs)
        detach(_check());
}

QCoro::Task<> UpdateWatcher::_check(bool asked)
{
    if (_showing)
        co_return;
    QPointer self(this);
    _lastCheck = _hooks.now(); // a failed check counts too
    if (_hooks.packageManaged && _hooks.packageManaged()) {
        if (asked)
            _say(QStringLiteral("Esta instalação é atualizada pelo gerenciador de pacotes do sistema."));
        Q_EMIT checked();
        co_return;
    }
    const std::optional<QString> current = _hooks.appVersion ? _hooks.appVersion() : std::nullopt;
    if (!current) {
        Q_EMIT checked();
        co_return;
    }
    std::optional<Release> release;
    bool failed = false;
    try {
        release = co_await _service.latest();
    } catch (const std::exception&) {
        failed = true;
    }
    // The watcher may be destroyed during the wait, so its members are touched only after this
    // test; `failed` and `release` live in the coroutine's own frame.
    if (!self)
        co_return;
    if (_showing) {
        // The dialog opened meanwhile.
    } else if (failed) {
        if (asked)
            _say(QStringLiteral("Não consegui procurar atualização agora."));
    } else if (release && isNewer(release->version, *current)) {
        // A version closed once is not offered again by a timer, but the tray's request still
        // brings it back, and a different newer version is offered either way.
        if (asked || release->version != _dismissed) {
            _showing = true;
            _offered = release->version;
            Q_EMIT offer(*release);
        }
    } else if (asked) {
        _say(QStringLiteral("Você já está na versão mais nova (%1).").arg(*current));
    }
    Q_EMIT checked();
}

void UpdateWatcher::dialogClosed()
{
    if (_offered)
        _dismissed = _offered;
    _showing = false;
}

} // namespace pellara

#include "moc_update_watcher.cpp"
