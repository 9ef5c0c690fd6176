#include "core/async.h"

#include <QDebug>

#include <memory>

namespace pellara {

QFuture<void> delay(int ms)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(ms, [promise] { promise->finish(); });
    return promise->future();
}

CanceledError::CanceledError()
    : AppError(QStringLiteral("Operação cancelada."))
{
}

void detach(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qWarning("pellara: unhandled error in a detached flow: %s", e.what());
        }
    }(std::move(task));
}

} // namespace pellara
