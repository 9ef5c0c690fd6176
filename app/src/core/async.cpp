/*
 * Provides small waiting tools for coroutines and futures, plus a registry of callbacks to run
 * when the application shuts down. Watchers enter through holdUntilExit() and leave through
 * releasedAtExit(); those still present are released by releaseAll(). One mutex guards that shared
 * table, so watchers may register from different threads.
 */
#include "core/async.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>

#include <memory>

namespace pellara {

namespace detail {

namespace {

struct Waiting {
    QMutex mutex;
    QHash<const QObject*, std::function<void()>> watchers;
    bool routineAdded = false;
};

Waiting& waiting()
{
    static Waiting w;
    return w;
}

void releaseAll()
{
    Waiting& w = waiting();
    QHash<const QObject*, std::function<void()>> watchers;
    {
        QMutexLocker lock(&w.mutex);
        // The callbacks run on a private copy after unlocking: one that calls releasedAtExit()
        // would otherwise block on the same mutex.
        watchers.swap(w.watchers);
        w.routineAdded = false;
    }
    for (const std::function<void()>& release : std::as_const(watchers))
        release();
}

} // namespace

void holdUntilExit(const QObject* watcher, std::function<void()> release)
{
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    w.watchers.insert(watcher, std::move(release));
    if (!w.routineAdded) {
        w.routineAdded = true; // the post routines run once, then are forgotten
        qAddPostRoutine(releaseAll);
    }
}

void releasedAtExit(const QObject* watcher)
{
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    w.watchers.remove(watcher);
}

} // namespace detail

QFuture<void> delay(int ms)
{
    // Shared because QPromise can only be moved; the timer's copy keeps it alive until it
    // finishes.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(ms, [promise] { promise->finish(); });
    return promise->future();
}

CanceledError::CanceledError()
    : AppError(QStringLiteral("Operação cancelada."))
{
}

namespace {

class TimeoutRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

} // namespace

QCoro::Task<> nextTimeout(QTimer& timer)
{
    // QTimer::timeout is a private signal, so a plain one is awaited in its place. The timer must
    // be running and outlive the wait.
    TimeoutRelay relay;
    QObject::connect(&timer, &QTimer::timeout, &relay, &TimeoutRelay::fired);
    co_await qCoro(&relay, &TimeoutRelay::fired);
}

QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await nextTimeout(timer);
}

void detach(QCoro::Task<> task)
{
    // The task is a parameter, so the coroutine frame owns it until it ends.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qWarning("pellara: unhandled error in a detached flow: %s", e.what());
        }
    }(std::move(task));
}

} // namespace pellara

#include "async.moc"
