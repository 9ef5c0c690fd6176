#include "env/env_var.h"

#include "core/text_rules.h"

#include <QStringView>

namespace pellara {

namespace {

bool isSpace(QChar c)
{
    return isRegexSpace(c);
}

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

bool isAsciiLetter(char16_t u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isDigit(char16_t u)
{
    return u >= '0' && u <= '9';
}

qsizetype skipSpaces(QStringView s, qsizetype i)
{
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpace(s[begin]))
        ++begin;
    while (end > begin && isSpace(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool isBareWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(u) || isDigit(u) || QStringView(u"_@%+=:,./-").contains(c);
}

} // namespace

bool validName(const QString& name)
{
    if (name.isEmpty() || !(isAsciiLetter(name[0].unicode()) || name[0] == QLatin1Char('_')))
        return false;
    for (QChar c : name)
        if (!(isAsciiLetter(c.unicode()) || isDigit(c.unicode()) || c == QLatin1Char('_')))
            return false;
    return true;
}

std::optional<EnvVar> parseEnvLine(const QString& file, int index, const QString& text)
{
    const QStringView s(text);
    // (\s*) can never swallow the marker's "#" or "export"'s "e", so matching is greedy.
    qsizetype i = skipSpaces(s, 0);
    bool enabled = true;
    if (s.mid(i).startsWith(envOffMarker)) {
        enabled = false;
        i += envOffMarker.size();
    }
    static constexpr QLatin1StringView exportWord("export");
    if (!s.mid(i).startsWith(exportWord))
        return std::nullopt;
    i += exportWord.size();
    const qsizetype nameStart = skipSpaces(s, i);
    if (nameStart == i)
        return std::nullopt;
    i = nameStart;
    if (i >= s.size() || !(isAsciiLetter(s[i].unicode()) || s[i] == QLatin1Char('_')))
        return std::nullopt;
    while (i < s.size() && (isAsciiLetter(s[i].unicode()) || isDigit(s[i].unicode()) || s[i] == QLatin1Char('_')))
        ++i;
    if (i >= s.size() || s[i] != QLatin1Char('='))
        return std::nullopt;
    const qsizetype valueStart = i + 1;
    for (qsizetype k = valueStart; k < s.size(); ++k)
        if (isLineTerminator(s[k]))
            return std::nullopt;

    EnvVar var;
    var.file = file;
    var.line = index;
    var.text = text;
    var.name = s.mid(nameStart, i - nameStart).toString();
    var.value = s.mid(valueStart).toString();
    var.enabled = enabled;
    return var;
}

std::optional<QString> EnvVar::literal() const
{
    const QStringView v = trimmed(value);
    if (v.size() >= 2 && v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\'')) {
        const QStringView inner = v.mid(1, v.size() - 2);
        if (!inner.contains(QLatin1Char('\'')))
            return inner.toString();
    }
    if (v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) {
        const QStringView inner = v.mid(1, v.size() - 2);
        bool plain = true;
        for (QChar c : inner)
            if (c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\'))
                plain = false;
        if (plain)
            return inner.toString();
    }
    for (QChar c : v)
        if (!isBareWordChar(c))
            return std::nullopt;
    return v.toString();
}

bool EnvVar::secret() const
{
    const QString upper = name.toUpper();
    for (const char* word : { "KEY", "TOKEN", "SECRET", "PASS", "SENHA", "CREDENTIAL", "AUTH" })
        if (upper.contains(QLatin1String(word)))
            return true;
    return false;
}

bool EnvVar::editable() const
{
    if (value.endsWith(QLatin1Char('\\')))
        return false;
    if (literal())
        return true;
    return value.count(QLatin1Char('"')) % 2 == 0 && value.count(QLatin1Char('\'')) % 2 == 0;
}

} // namespace pellara
