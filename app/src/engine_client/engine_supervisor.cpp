/*
 * Keeps the address, token and generation of the current engine and replaces it when a request
 * reports it unreachable. recover lets one request do the work while others wait for
 * recoveryEnded; it passes to _recover, which checks that the engine is really gone, and then to
 * _restart. resume goes to _restart directly. The object can be destroyed at a suspension, so the
 * coroutines test a QPointer before touching members again.
 */
#include "engine_client/engine_supervisor.h"

#include "core/async.h"
#include "engine_client/engine_launcher.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>

namespace pellara {

EngineSupervisor& EngineSupervisor::instance()
{
    static EngineSupervisor supervisor;
    return supervisor;
}

EngineSupervisor::EngineSupervisor(Clock clock, QObject* parent)
    : QObject(parent)
    , _clock(clock ? std::move(clock) : Clock([] { return QDeadlineTimer::current().deadline(); }))
{
}

QFuture<int> EngineSupervisor::start(const QString& enginePath)
{
    _enginePath = enginePath;
    _lastRestart.reset();
    // Requests that fail during the launch then wait in recover instead of starting a second
    // engine.
    _state = State::recovering;
    // The lambda captures nothing: its closure is destroyed when start returns, while parameters
    // are kept in the coroutine frame.
    return taskFuture([](EngineSupervisor* self, QString path) -> QCoro::Task<int> {
        QPointer<EngineSupervisor> guard(self);
        const EngineLaunch launch = co_await _launchEngine(path);
        if (guard) {
            guard->_address = launch.address;
            guard->_token = launch.token;
            ++guard->_generation;
            // An engine slow to become healthy is still the one requests go to.
            guard->_state = State::running;
            Q_EMIT guard->recoveryEnded();
        }
        co_return launch.probes;
    }(this, enginePath));
}

QCoro::Task<bool> EngineSupervisor::recover(quint64 generation)
{
    QPointer<EngineSupervisor> self(this);
    // A loop, because another waiter woken by the same signal may already have begun a new
    // recovery.
    while (_state == State::recovering) {
        co_await qCoro(this, &EngineSupervisor::recoveryEnded);
        if (!self)
            co_return false;
    }
    switch (_state) {
    case State::none:
        co_return false;
    case State::stopped:
        Q_EMIT stopped(_stopReason);
        co_return false;
    case State::recovering:
    case State::running:
        break;
    }
    if (generation != _generation)
        co_return true; // another request already found that engine gone
    // Set before the first suspension, so requests failing meanwhile wait.
    _state = State::recovering;
    const bool fresh = co_await _recover();
    if (!self)
        co_return false;
    // By now the state is no longer recovering; a waiter woken earlier would go back to waiting.
    Q_EMIT recoveryEnded();
    if (fresh)
        Q_EMIT restarted();
    co_return fresh;
}

QCoro::Task<bool> EngineSupervisor::_recover()
{
    QPointer<EngineSupervisor> self(this);
    const bool gone = co_await settled(_engineGone(_address));
    if (!self)
        co_return false;
    if (!gone) {
        _state = State::running;
        co_return false;
    }
    // With a restart at 100000, an engine found gone at 130000 stops the supervisor, while at
    // 160000 the difference is no longer below 60000 and it is restarted.
    if (_lastRestart && _clock() - *_lastRestart < restartWindowMs) {
        _stop(stoppedAgainText);
        co_return false;
    }
    co_return co_await _restart();
}

QCoro::Task<bool> EngineSupervisor::_restart()
{
    QPointer<EngineSupervisor> self(this);
    const EngineLaunch launch = co_await _launchEngine(_enginePath);
    if (!self)
        co_return false;
    _address = launch.address;
    _token = launch.token;
    ++_generation;
    // Taken after the health polling, so a slow launch does not use up the window.
    _lastRestart = _clock();
    if (!launch.healthy) {
        _stop(notRestartedText);
        co_return false;
    }
    _state = State::running;
    co_return true;
}

void EngineSupervisor::resume()
{
    // Ignored in other states, so a repeated request cannot launch two engines.
    if (_state == State::stopped)
        detach(_resume());
}

QCoro::Task<> EngineSupervisor::_resume()
{
    QPointer<EngineSupervisor> self(this);
    _state = State::recovering;
    const bool fresh = co_await _restart();
    if (!self)
        co_return;
    Q_EMIT recoveryEnded();
    if (fresh)
        Q_EMIT resumed();
}

void EngineSupervisor::_stop(const QString& reason)
{
    // State and reason are set before the signal, so a slot can read them or call resume right
    // away.
    _state = State::stopped;
    _stopReason = reason;
    Q_EMIT stopped(reason);
}

} // namespace pellara

#include "moc_engine_supervisor.cpp"
