#include "routes_dev.h"

namespace engine {
void registerDev(Router&) {}
}  // namespace engine
