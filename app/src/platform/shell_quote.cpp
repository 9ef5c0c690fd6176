/*
 * Builds single-quoted shell words, with a stricter variant that first rejects control characters.
 */
#include "platform/shell_quote.h"

namespace pellara {

QString singleQuote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        // The quote closes, an escaped ' follows and a new quote opens: a'b becomes 'a'\''b'.
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

std::optional<QString> quoteForShell(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159))
            return std::nullopt;
    }
    return singleQuote(text);
}

} // namespace pellara
