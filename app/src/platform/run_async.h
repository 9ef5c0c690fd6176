#pragma once
// Blocking work of the Linux facilities on the global pool.

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>

namespace pellara {

// Runs `work` on the global pool; whatever it throws fails the future as it is.
template <typename F> auto runAsync(F work) -> QFuture<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    return QtConcurrent::run([work](QPromise<T>& promise) {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace pellara
