#pragma once
#include "api.h"

namespace engine {
// Docker and simulator runtime routes.
void registerDev(Router& router);
} // namespace engine
