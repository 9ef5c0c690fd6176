#pragma once
// Runs a command-line tool found through the search path and collects its output.

#include <string>
#include <vector>

namespace engine {

struct ToolResult {
    bool ok = false; // started and exited with status 0
    std::string out; // standard output
    std::string error; // why it failed ("exit status 1: <stderr>", "... not found ..."), else ""
};

// Arguments travel as separate words; no shell is involved. Standard input is empty.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args);

} // namespace engine
