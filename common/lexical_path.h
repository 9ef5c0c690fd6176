#pragma once
// Paths cleaned by their text alone (nothing on disk is read).

#include <string>
#include <string_view>

namespace common {

// An absolute path without empty, "." and ".." elements or a trailing slash; ".." above the
// root stays at the root. A relative input is taken as starting at the root.
std::string cleanLexical(std::string_view path);

// The folder holding the clean absolute `path` ("/a/b" → "/a", "/a" → "/", "/" → "/").
std::string parentOf(const std::string& path);

} // namespace common
