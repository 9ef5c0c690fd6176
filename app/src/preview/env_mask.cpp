#include "preview/env_mask.h"

#include "core/text_rules.h"

#include <QStringView>

namespace pellara {

namespace {

bool isSpace(QChar c)
{
    return isRegexSpace(c);
}

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isNameStart(c) || (u >= '0' && u <= '9') || u == '.' || u == '-';
}

qsizetype skipSpaces(QStringView line, qsizetype i)
{
    while (i < line.size() && isSpace(line[i]))
        ++i;
    return i;
}

// From `i`: a name, optional spaces and "=" or ":"; the index after the separator, or -1.
qsizetype nameAndSeparator(QStringView line, qsizetype i)
{
    if (i >= line.size() || !isNameStart(line[i]))
        return -1;
    ++i;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    i = skipSpaces(line, i);
    if (i < line.size() && (line[i] == QLatin1Char('=') || line[i] == QLatin1Char(':')))
        return i + 1;
    return -1;
}

// Length of the match of ^(\s*#?\s*(?:export\s+)?[A-Za-z_][\w.-]*\s*[=:]) at the start
// of the line, or -1. None of the parts can give back characters the next one needs, so
// the only choice to try is with or without "export".
qsizetype assignmentPrefix(QStringView line)
{
    qsizetype i = skipSpaces(line, 0);
    if (i < line.size() && line[i] == QLatin1Char('#'))
        i = skipSpaces(line, i + 1);
    static constexpr QLatin1StringView exportWord("export");
    if (line.mid(i).startsWith(exportWord)) {
        const qsizetype afterWord = i + exportWord.size();
        const qsizetype afterSpaces = skipSpaces(line, afterWord);
        if (afterSpaces > afterWord) {
            const qsizetype end = nameAndSeparator(line, afterSpaces);
            if (end >= 0)
                return end;
        }
    }
    return nameAndSeparator(line, i);
}

// ^\s*#[^=:]*$
bool isPlainComment(QStringView line)
{
    const qsizetype i = skipSpaces(line, 0);
    if (i >= line.size() || line[i] != QLatin1Char('#'))
        return false;
    for (qsizetype k = i + 1; k < line.size(); ++k)
        if (line[k] == QLatin1Char('=') || line[k] == QLatin1Char(':'))
            return false;
    return true;
}

bool isBlank(QStringView line)
{
    return skipSpaces(line, 0) == line.size();
}

} // namespace

QString maskEnv(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QChar pending; // the quote that a multi-line value still has to close, or null
    const QStringView all(text);
    qsizetype start = 0;
    while (true) {
        const qsizetype feed = all.indexOf(QLatin1Char('\n'), start);
        const QStringView line = all.mid(start, (feed < 0 ? all.size() : feed) - start);

        if (!pending.isNull()) {
            out += envMask;
            if (line.contains(pending))
                pending = QChar();
        } else if (isBlank(line)) {
            out += line;
        } else if (const qsizetype prefix = assignmentPrefix(line); prefix >= 0) {
            out += line.left(prefix);
            out += envMask;
            const QStringView value = line.mid(skipSpaces(line, prefix));
            if (!value.isEmpty() && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\''))
                && !value.mid(1).contains(value[0]))
                pending = value[0];
        } else if (isPlainComment(line)) {
            if (line.contains(QLatin1Char(' ')))
                out += line;
            else
                out += envMask;
        } else {
            out += envMask;
        }

        if (feed < 0)
            break;
        out += QLatin1Char('\n');
        start = feed + 1;
    }
    return out;
}

} // namespace pellara
