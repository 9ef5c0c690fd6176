#pragma once
// Simulator runtimes of the developer tools, through "xcrun simctl".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api.h"

namespace engine {

struct SimRuntime {
    std::string identifier, version, build;
    int64_t sizeBytes = 0;
    bool deletable = false;
    std::string lastUsedAt, mountPath, platformIdentifier, state, runtimeIdentifier, platform;
};

// The runtimes route's record, keys in their fixed order.
Json toJson(const SimRuntime& runtime);

std::string platformName(std::string_view platformIdentifier);
std::vector<SimRuntime> ParseRuntimes(std::string_view output);
// [] when the tool is missing or fails.
std::vector<SimRuntime> ListRuntimes();
// A letter or digit, then letters, digits, ".", "_" and "-".
bool validRuntimeIdentifier(std::string_view identifier);
// "" on success, else the error text.
std::string DeleteRuntime(const std::string& identifier);

} // namespace engine
