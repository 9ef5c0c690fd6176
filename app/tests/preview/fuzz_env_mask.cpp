// libFuzzer target: maskEnv on any text equals the same line rules written with regular
// expressions, and keeps the line count.
#include "preview/env_mask.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// \s of the rules' regular expressions, spelled out (PCRE's own \s is narrower).
const QString space = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

// Goes line by line and takes the first rule that fits. The one thing carried between lines is
// pending, the quote character that an open value waits for, or null.
QString referenceMask(const QString& text)
{
    // The letter S in these patterns is replaced by the space class above, so a pattern cannot use
    // a literal capital S.
    static const QRegularExpression assignment(
        QStringLiteral("^(S*#?S*(?:exportS+)?[A-Za-z_][A-Za-z0-9_.-]*S*[=:])").replace(QLatin1Char('S'), space));
    static const QRegularExpression comment(QStringLiteral("^S*#[^=:]*\\z").replace(QLatin1Char('S'), space));
    static const QRegularExpression blank(QStringLiteral("^S*\\z").replace(QLatin1Char('S'), space));
    static const QRegularExpression leading(QStringLiteral("^S*").replace(QLatin1Char('S'), space));
    QStringList out;
    QChar pending;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Tested before the other rules, so blank lines and assignments inside an open value are
        // masked too. The line holding the closing quote is also masked whole.
        if (!pending.isNull()) {
            out << pellara::envMask;
            if (line.contains(pending))
                pending = QChar();
        } else if (blank.match(line).hasMatch()) {
            out << line;
        } else if (const auto m = assignment.match(line); m.hasMatch()) {
            out << m.captured(1) + pellara::envMask;
            QString value = line.mid(m.capturedEnd(1));
            // Space after the separator is skipped first, so A=  'open still counts as a value
            // that starts with a quote.
            value.remove(0, leading.match(value).capturedLength());
            // The value stays open only if its first quote does not occur again on the line. For
            // A="x' the double quote becomes pending.
            if (!value.isEmpty() && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\''))
                && !value.mid(1).contains(value[0]))
                pending = value[0];
        } else if (comment.match(line).hasMatch()) {
            // Only a plain space marks a comment as prose: "# a b" is kept, "#nota" is masked.
            out << (line.contains(QLatin1Char(' ')) ? line : pellara::envMask);
        } else {
            out << pellara::envMask;
        }
    }
    // split keeps empty pieces, so a text with n line feeds gives n + 1 lines and gets n line
    // feeds back.
    return out.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString masked = pellara::maskEnv(text);
    if (masked.count(QLatin1Char('\n')) != text.count(QLatin1Char('\n')))
        std::abort();
    // Aborting is how a mismatch is reported to libFuzzer, which then keeps the input.
    if (masked != referenceMask(text))
        std::abort();
    return 0;
}
