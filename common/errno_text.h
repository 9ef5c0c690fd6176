#pragma once
// The Portuguese text shown to the user for a system error number, without a final period.

#include <string>

namespace common {

// The table's text for the common file errors; the C library's own text for the others.
std::string errnoText(int error);

} // namespace common
