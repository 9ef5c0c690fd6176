#include "routes_cleanup.h"

namespace engine {
void registerCleanup(Router&) {}
}  // namespace engine
