#pragma once
// The periodic tick of the drive synchronisation, behind an interface so that tests drive it
// by hand instead of waiting for the clock.

#include <QTimer>

#include <functional>

namespace pellara::drive {

class SyncTimer {
public:
    virtual ~SyncTimer() = default;
    // Calls `tick` every `ms` milliseconds on the event loop until destroyed.
    virtual void start(int ms, std::function<void()> tick) = 0;
};

class QtSyncTimer : public SyncTimer {
public:
    void start(int ms, std::function<void()> tick) override
    {
        QObject::connect(&_timer, &QTimer::timeout, &_timer, std::move(tick));
        _timer.start(ms);
    }

private:
    QTimer _timer;
};

} // namespace pellara::drive
