#pragma once
// Coarse categories of cleanup items by name extension.

#include <string>
#include <string_view>

namespace engine {

// "installers", "images", "documents", "archives" or "others"; folders are judged by name too.
std::string Categorize(std::string_view name, bool isDir = false);

// Builds the extension table (done once at start-up; later calls only read it).
void prepareCategories();

} // namespace engine
