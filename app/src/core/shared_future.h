#pragma once
// One asynchronous result with several consumers. A QFuture has one consumer (Qt 6.4 runs
// only the last continuation attached to it), so each consumer asks for a future of its own;
// all of them end as the source ended: with its result, its error, or cancelled.

#include "core/async.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <memory>
#include <optional>

namespace pellara {

template <typename T> class SharedFuture {
public:
    SharedFuture() = default;
    // Watches `source` on `context`'s thread (with no context, on the calling thread until it
    // ends); if `context` goes first, the futures handed out end cancelled once the last copy
    // of this SharedFuture is gone.
    SharedFuture(QFuture<T> source, QObject* context)
        : _state(std::make_shared<State>())
    {
        whenFinished(std::move(source), context, [state = _state](QFuture<T> finished) {
            state->finished = finished;
            const QList<std::shared_ptr<QPromise<T>>> waiting = std::exchange(state->waiting, {});
            for (const std::shared_ptr<QPromise<T>>& promise : waiting)
                _settle(*promise, finished);
        });
    }

    bool isValid() const { return _state != nullptr; }
    bool isFinished() const { return _state && _state->finished; }

    // A future of its own for one consumer. An empty SharedFuture gives a cancelled future.
    QFuture<T> future() const
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> mine = promise->future();
        if (!_state) {
            mine.cancel();
            promise->finish();
        } else if (_state->finished) {
            _settle(*promise, *_state->finished);
        } else {
            _state->waiting.append(promise);
        }
        return mine;
    }

private:
    struct State {
        std::optional<QFuture<T>> finished;
        QList<std::shared_ptr<QPromise<T>>> waiting;
    };

    static void _settle(QPromise<T>& promise, const QFuture<T>& finished)
    {
        if (finished.isCanceled() && finished.resultCount() == 0) {
            try {
                QFuture<T>(finished).waitForFinished(); // rethrows a stored error
                promise.future().cancel();
            } catch (...) {
                promise.setException(std::current_exception());
            }
        } else if constexpr (!std::is_void_v<T>) {
            promise.addResult(finished.result());
        }
        promise.finish();
    }

    std::shared_ptr<State> _state;
};

} // namespace pellara
