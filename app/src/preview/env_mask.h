#pragma once
// Hides the values of an environment file while keeping its shape readable.

#include <QString>

namespace pellara {

// Six bullets (U+2022), shown in place of every hidden value or line.
inline const QString envMask = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022");

// The text line by line (split at line feeds, joined again with them; the line count never
// changes): blank lines stay; an assignment such as `export NAME=value`, `NAME: value` or a
// commented-out `# NAME=value` keeps everything up to its "=" or ":" and the value becomes
// the mask; a value that opens a quote not closed on its line hides the following lines up
// to and including the one that closes it; a comment without "=" or ":" stays when it holds
// a space (prose) and is hidden when it is one word; every other line is hidden whole.
QString maskEnv(const QString& text);

} // namespace pellara
