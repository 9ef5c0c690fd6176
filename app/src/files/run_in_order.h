#pragma once
// Asynchronous steps run strictly one after the other.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <functional>
#include <memory>

namespace pellara {

// Runs step(0), step(1), … step(count - 1), each once the one before has finished, with the
// continuations on `context`'s thread. The future fails with the first failure, after which
// no further step starts. A step reports what it did before it fails through its own captures.
inline QFuture<void> runInOrder(QObject* context, qsizetype count, std::function<QFuture<void>(qsizetype)> step)
{
    struct Runner : std::enable_shared_from_this<Runner> {
        QPointer<QObject> context;
        qsizetype count = 0;
        std::function<QFuture<void>(qsizetype)> step;
        QPromise<void> promise;

        void go(qsizetype i)
        {
            if (i >= count || !context) {
                promise.finish();
                return;
            }
            QFuture<void> done;
            try {
                done = step(i);
            } catch (...) {
                promise.setException(std::current_exception());
                promise.finish();
                return;
            }
            done.then(context.data(), [self = shared_from_this(), i](QFuture<void> finished) {
                try {
                    finished.waitForFinished();
                } catch (...) {
                    self->promise.setException(std::current_exception());
                    self->promise.finish();
                    return;
                }
                self->go(i + 1);
            });
        }
    };
    auto runner = std::make_shared<Runner>();
    runner->context = context;
    runner->count = count;
    runner->step = std::move(step);
    runner->promise.start();
    QFuture<void> future = runner->promise.future();
    runner->go(0);
    return future;
}

} // namespace pellara
