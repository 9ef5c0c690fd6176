#pragma once
// The one asynchronous convention of App. Work off the UI thread is a QFuture<T> whose failure
// is an AppError. A flow of several steps is a QCoro coroutine (QCoro::Task<T>) that awaits
// each future with `co_await settled(f)` and re-checks its object (a QPointer) after every
// await. A one-shot result comes back through `whenFinished(f, context, fn)`, which calls `fn`
// on the context's thread only while the context lives. A future has one consumer: several
// listeners of one result are a signal.

#include "core/app_error.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>

namespace pellara {

// The error keeps its own type (a PlatformError stays one, code included).
template <typename T, typename Error>
requires std::is_base_of_v<AppError, Error> QFuture<T> failedFuture(const Error& error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
    return promise.future();
}

template <typename T> QFuture<T> failedFuture(std::exception_ptr error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

// One result, also for a list (QtFuture::makeReadyFuture would make one result per element).
template <typename T> QFuture<std::decay_t<T>> readyFuture(T&& value)
{
    QPromise<std::decay_t<T>> promise;
    promise.start();
    promise.addResult(std::forward<T>(value));
    promise.finish();
    return promise.future();
}

inline QFuture<void> readyFuture()
{
    return QtFuture::makeReadyFuture();
}

// Completes after `ms` milliseconds on the calling thread's event loop.
QFuture<void> delay(int ms);

namespace detail {

// Watchers of whenFinished and settled still waiting. When the application object goes away
// they let go of their futures first: a promise dropped in Qt's last cleanup (one held by a
// posted event never delivered) would otherwise post to its watcher while Qt holds the event
// queue's lock, and the process would hang on exit.
void holdUntilExit(const QObject* watcher, std::function<void()> release);
void releasedAtExit(const QObject* watcher);

template <typename T> class ExitGuard {
public:
    explicit ExitGuard(QFutureWatcher<T>* watcher)
        : _watcher(watcher)
    {
        holdUntilExit(watcher, [watcher] { watcher->setFuture(QFuture<T>()); });
    }
    ~ExitGuard() { releasedAtExit(_watcher); }
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    QFutureWatcher<T>* _watcher;
};

} // namespace detail

// The error a future cancelled without an exception stands for.
class CanceledError : public AppError {
public:
    CanceledError();
};

// Calls `fn(future)` on `context`'s thread once `future` has finished, and never once
// `context` is destroyed (the watcher is its child). `fn` reads the result or the error from
// the finished future it is given, e.g. with `resultOrError`. The future stays free for no one
// else: this is its one consumer.
template <typename T, typename Fn> void whenFinished(QFuture<T> future, QObject* context, Fn&& fn)
{
    auto* watcher = new QFutureWatcher<T>(context);
    auto guard = std::make_shared<detail::ExitGuard<T>>(watcher);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, guard, fn = std::forward<Fn>(fn)]() mutable {
            watcher->deleteLater();
            fn(watcher->future());
        });
    watcher->setFuture(std::move(future));
}

// Rethrows a finished future's error (a cancellation as CanceledError); for T, its result.
template <typename T> T resultOrError(const QFuture<T>& future)
{
    if (future.isCanceled() && future.resultCount() == 0) {
        QFuture<T> copy = future;
        copy.waitForFinished(); // rethrows a stored exception
        throw CanceledError();
    }
    if constexpr (std::is_void_v<T>) {
        QFuture<T>(future).waitForFinished();
    } else {
        return future.result();
    }
}

// Awaits `future` inside a coroutine: its result, or its error thrown at the await (a
// cancellation without an error as CanceledError, where a plain co_await would read a result
// that is not there).
template <typename T> QCoro::Task<T> settled(QFuture<T> future)
{
    if (!future.isFinished()) {
        // A watcher's signal, not QCoro's own future awaiter, which reads a result that a
        // cancelled future does not have.
        QFutureWatcher<T> watcher;
        detail::ExitGuard<T> guard(&watcher);
        watcher.setFuture(future);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    co_return resultOrError(future);
}

// Hands the end of a running coroutine to a future, its one consumer: the coroutine's result,
// or its error.
template <typename T> QFuture<T> taskFuture(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    [](QCoro::Task<T> running, std::shared_ptr<QPromise<T>> end) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                end->addResult(co_await std::move(running));
        } catch (...) {
            end->setException(std::current_exception());
        }
        end->finish();
    }(std::move(task), std::move(promise));
    return future;
}

// Awaits the next timeout of `timer`. QCoro's own signal awaiter binds a null reference for a
// private signal such as QTimer::timeout (undefined behaviour that UBSan stops on), so the
// timeout is relayed through a public signal.
QCoro::Task<> nextTimeout(QTimer& timer);

// Continues on a later turn of the event loop, after the events already waiting: long work
// on the UI thread calls it between slices of a few milliseconds.
QCoro::Task<> nextTurn();

// Starts a coroutine that nobody awaits. Its errors must be handled inside it; one that
// escapes is a programming error and is reported on stderr, not swallowed.
void detach(QCoro::Task<> task);

} // namespace pellara
