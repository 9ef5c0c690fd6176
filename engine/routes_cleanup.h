#pragma once
#include "api.h"

namespace engine {
// Cleanup targets, scan and removal, and the disk table.
void registerCleanup(Router& router);
} // namespace engine
