#pragma once
// Shell quoting: one POSIX single-quoted word for any text placed into a command line.

#include <QString>
#include <optional>

namespace pellara {

// The text wrapped in single quotes, each ' written as '\''. "" gives ''.
QString singleQuote(const QString& text);

// As singleQuote, but none when the text holds a control character (below 32 or
// 127 to 159): such text is never typed into a terminal.
std::optional<QString> quoteForShell(const QString& text);

} // namespace pellara
