#pragma once
// Small helpers for the one asynchronous convention of App: QFuture<T> whose
// continuations run on a context object's thread, failures carried as AppError.

#include "core/app_error.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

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

} // namespace pellara
