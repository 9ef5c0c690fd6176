#pragma once
// Filled-in form fields drawn into a copy of a PDF, for renderers that draw a page's content
// and its annotations but not its form. The copy lives in memory only; the file is never
// written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// PDFs larger than this are drawn as they are.
constexpr std::int64_t pdfFormsSizeLimit = std::int64_t(64) << 20;

// For a PDF whose form has fields: a copy in which every widget shown on screen is part of its
// page's content (appearances made first for the fields that lack one) and the form is gone.
// Nothing for a PDF without form fields, larger than pdfFormsSizeLimit, or that the reader
// refuses (damaged, locked by a password): such a PDF is drawn as it is. A PDF whose bytes name
// no form and hold no object streams costs one scan of its bytes, without qpdf.
std::optional<std::string> pdfWithFormsDrawn(std::string_view pdf);

// The same for the regular file open as `fd`, read through a description of its own: the
// offset of `fd` does not move.
std::optional<std::string> pdfWithFormsDrawn(int fd);

} // namespace common
