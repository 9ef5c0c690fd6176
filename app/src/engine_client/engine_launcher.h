#pragma once
// Start-up of the engine: find it beside the executable, start it on a free loopback
// port under a watchdog, and wait for its health check before the first screen.

#include <QCoroTask>
#include <QFuture>
#include <QString>

namespace pellara {

// host:port of the engine: the one the process's EngineSupervisor started, else the assigned
// one, else EXPLORER_ADDR, else "127.0.0.1:8140".
QString engineAddress();
void setEngineAddress(const QString& address);

// The secret the engine requires in X-Explorer-Token. A fresh 256-bit value is made for each
// engine this process starts; otherwise EXPLORER_TOKEN of App's environment. Kept only in memory.
QString engineToken();

// Completes (never fails) once the engine answers its health check or 25 probes have failed.
// A missing engine file completes at once and leaves engineAddress untouched.
QFuture<void> ensureEngine();
// The same, for the engine file `enginePath` (tests point it at a stand-in); gives the number
// of health probes made. The engine it starts is the process's EngineSupervisor's.
QFuture<int> _ensureEngineAt(const QString& enginePath);

// One start of an engine file under the watchdog.
struct EngineLaunch {
    QString address; // "127.0.0.1:" + a port just free
    QString token; // fresh
    int probes = 0; // health probes made; 0 when the watchdog could not be started
    bool healthy = false;
};
// Picks a free loopback port and a fresh token, starts `enginePath` under its watchdog with
// both, and polls its health check.
QCoro::Task<EngineLaunch> _launchEngine(QString enginePath);

// One probe of "/healthz": true for status 200 within 600 ms for the whole request.
QFuture<bool> _healthy(const QString& address);
// True when nothing takes a connection at `address` any more (refused, or closed at once); an
// engine that is only slow to answer is not gone.
QFuture<bool> _engineGone(const QString& address);

// Number of probes and the pause after each failed one.
inline constexpr int healthProbes = 25;
inline constexpr int healthPauseMs = 200;
inline constexpr int healthTimeoutMs = 600;

} // namespace pellara
