#include "core/async.h"

#include <memory>

namespace pellara {

QFuture<void> delay(int ms)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(ms, [promise] { promise->finish(); });
    return promise->future();
}

} // namespace pellara
