#include "platform/system_layer.h"

#include "platform/linux_system.h"

namespace pellara {

namespace {
const SystemLayer* installed = nullptr;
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

}  // namespace pellara
