#pragma once
// Runs a command-line tool found through the search path and collects its output.

#include <chrono>
#include <string>
#include <vector>

namespace engine {

// How long a tool may run: one that reports something, one that changes something (a prune,
// a deletion).
inline constexpr std::chrono::milliseconds kToolTimeLimit = std::chrono::seconds(60);
// One asked for a setting or a list while a page waits.
inline constexpr std::chrono::milliseconds kQuickToolTimeLimit = std::chrono::seconds(15);
inline constexpr std::chrono::milliseconds kLongToolTimeLimit = std::chrono::minutes(10);

struct ToolResult {
    bool ok = false; // started and exited with status 0
    std::string out; // standard output
    std::string error; // why it failed ("exit status 1: <stderr>", "... not found ..."), else ""
};

// Arguments travel as separate words; no shell is involved. Standard input is empty. The tool
// runs in a process group of its own, killed whole when it outlasts `limit`.
// With `workdir`, the tool starts in that folder.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args,
    std::chrono::milliseconds limit = kToolTimeLimit, const char* workdir = nullptr);

// Whether `program` is an executable file in a folder of $PATH.
bool onSearchPath(const std::string& program);

} // namespace engine
