#include "platform/system_layer.h"

#include "platform/linux_system.h"

#include "core/async.h"

namespace pellara {

namespace {
const SystemLayer* installed = nullptr;
}

QFuture<void> SystemLayer::untrash(const QString&, const QString&) const
{
    return failedFuture<void>(AppError(QStringLiteral("Operação indisponível neste sistema.")));
}

const SystemLayer& systemLayer()
{
    static const LinuxSystem linux;
    return installed ? *installed : linux;
}

void setSystemLayer(const SystemLayer* layer)
{
    installed = layer;
}

} // namespace pellara
