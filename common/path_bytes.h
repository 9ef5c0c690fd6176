#pragma once
// File names are bytes; App and the host keep them as UTF-16 text. Bytes that are not valid
// UTF-8 travel as the lone surrogates U+DC80..U+DCFF (one per byte), the form the engine
// writes in JSON, so every name survives the trip between bytes and text unchanged.

#include <string>
#include <string_view>

namespace common {

// UTF-8, with each lone U+DC80..U+DCFF written back as the byte it stands for.
std::string encodePath(std::u16string_view path);
// UTF-8 decoding with each byte of an invalid sequence mapped to U+DC00 + byte.
std::u16string decodePath(std::string_view bytes);

} // namespace common
