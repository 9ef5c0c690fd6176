/*
 * Turns a line of a shell start-up file into variable entries and builds such a line back from its
 * parts. parseEnvLines picks the grammar: a fish line goes to parseFishLine and gives at most one
 * entry, while an sh line goes to parseEnvLine and, when more follows the first assignment, on to
 * moreAssignments. An entry keeps its file, line index and full text beside the parsed name and
 * value. A line in no recognised form gives no entry rather than an error. The EnvVar members
 * judge an entry from its text alone, without running a shell.
 */
#include "env/env_var.h"

#include "core/text_rules.h"

#include <QStringView>

#include <algorithm>

namespace pellara {

namespace {

bool isSpace(QChar c)
{
    return isRegexSpace(c);
}

// Includes the Unicode line and paragraph separators. The parsers give no variable for a line
// whose value holds one of these, so text that still ends in \r is passed over.
bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

// Plain ASCII ranges, because QChar's own letter and digit tests also accept other scripts, which
// shell names do not allow.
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

// Characters that may stand unquoted and still mean themselves. $, *, ~ and the quotes are left
// out, so literal() gives no plain value for an unquoted word that holds one.
bool isBareWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(u) || isDigit(u) || QStringView(u"_@%+=:,./-").contains(c);
}

bool isNameStart(QChar c)
{
    return isAsciiLetter(c.unicode()) || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c.unicode());
}

bool hasLineTerminator(QStringView s)
{
    for (QChar c : s)
        if (isLineTerminator(c))
            return true;
    return false;
}

// The end of the sh word that starts at `i`: quotes, backslash escapes, $(…) and backquotes
// stay inside it. -1 when a quote or a substitution is left open.
qsizetype shWordEnd(QStringView s, qsizetype i)
{
    // White space ends the word only at depth 0. In "a b"$(echo c) d the quoted part is skipped
    // whole, the space after echo lies at depth 1, and the word ends at index 14, just before d.
    int depth = 0; // open $( … )
    while (i < s.size()) {
        const QChar c = s[i];
        if (depth == 0 && isSpace(c))
            return i;
        if (c == QLatin1Char('\\')) {
            // A backslash takes the next character with it, so an escaped space or quote neither
            // ends the word nor opens a quote.
            i += 2;
        } else if (c == QLatin1Char('\'')) {
            // Nothing is an escape inside sh single quotes, so the next quote always closes.
            const qsizetype close = s.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            ++i;
            while (i < s.size() && s[i] != c)
                i += s[i] == QLatin1Char('\\') ? 2 : 1;
            if (i >= s.size())
                return -1;
            ++i;
        } else if (c == QLatin1Char('$') && i + 1 < s.size() && s[i + 1] == QLatin1Char('(')) {
            ++depth;
            i += 2;
        } else if (depth > 0 && c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (depth > 0 && c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else {
            ++i;
        }
    }
    // A backslash as the last character moves i one past the end, hence the min.
    return depth == 0 ? std::min(i, s.size()) : -1;
}

// The NAME=word assignments after an export line's first one; empty when there are none or
// the rest holds anything else (the line is still shared then).
QList<std::pair<QString, QString>> moreAssignments(QStringView s, qsizetype i)
{
    // All or nothing: for B=2 C the pair B=2 is dropped again when C turns out to have no "=", and
    // the result is empty.
    QList<std::pair<QString, QString>> out;
    while (true) {
        i = skipSpaces(s, i);
        if (i >= s.size() || s[i] == QLatin1Char('#'))
            return out;
        const qsizetype nameStart = i;
        if (!isNameStart(s[i]))
            return {};
        while (i < s.size() && isNameChar(s[i]))
            ++i;
        if (i >= s.size() || s[i] != QLatin1Char('='))
            return {};
        const QString name = s.mid(nameStart, i - nameStart).toString();
        const qsizetype end = shWordEnd(s, i + 1);
        if (end < 0)
            return {};
        out.append({ name, s.mid(i + 1, end - i - 1).toString() });
        i = end;
    }
}

// Whether an export line holds more after its first word than a comment.
bool moreAfter(QStringView s, qsizetype i)
{
    i = skipSpaces(s, i);
    return i < s.size() && s[i] != QLatin1Char('#');
}

// Leading spaces and the off-marker; returns the index after them.
qsizetype skipLead(QStringView s, bool& enabled)
{
    // White space is skipped before the marker but not after it, so the keyword must follow the
    // marker directly.
    qsizetype i = skipSpaces(s, 0);
    enabled = true;
    if (s.mid(i).startsWith(envOffMarker)) {
        enabled = false;
        i += envOffMarker.size();
    }
    return i;
}

// The end of a word at `i` followed by white space (or the end), else -1.
qsizetype wordFollowedBySpace(QStringView s, qsizetype i, QLatin1StringView word)
{
    if (!s.mid(i).startsWith(word))
        return -1;
    i += word.size();
    // Keeps set from matching the start of set_color.
    if (i < s.size() && !isSpace(s[i]))
        return -1;
    return i;
}

// Whether fish `set` options export without erasing, querying, listing names or showing.
bool fishExports(const QStringList& options)
{
    bool exports = false;
    for (const QString& o : options) {
        if (o.startsWith(QLatin1String("--"))) {
            if (o == QLatin1String("--export"))
                exports = true;
            else if (o == QLatin1String("--erase") || o == QLatin1String("--query") || o == QLatin1String("--names")
                || o == QLatin1String("--show"))
                return false;
            continue;
        }
        // Short options may be joined: -gx exports through its x, the g is ignored, and -ex is
        // refused because of the e.
        for (QChar c : QStringView(o).mid(1)) {
            if (c == QLatin1Char('x'))
                exports = true;
            else if (c == QLatin1Char('e') || c == QLatin1Char('q') || c == QLatin1Char('n') || c == QLatin1Char('S'))
                return false;
        }
    }
    return exports;
}

std::optional<EnvVar> parseFishLine(const QString& file, int index, const QString& text)
{
    const QStringView s(text);
    if (hasLineTerminator(s))
        return std::nullopt;
    EnvVar var;
    var.file = file;
    var.line = index;
    var.text = text;
    const qsizetype start = skipLead(s, var.enabled);
    if (qsizetype i = wordFollowedBySpace(s, start, QLatin1StringView("fish_add_path")); i >= 0) {
        const qsizetype valueStart = skipSpaces(s, i);
        // A bare fish_add_path without an argument is no variable line.
        if (valueStart == i || valueStart >= s.size())
            return std::nullopt;
        var.form = EnvForm::fishAddPath;
        var.name = QStringLiteral("PATH");
        // The prefix keeps the command and its spacing as written, so envLine can repeat them.
        // Options of fish_add_path are not split off: in fish_add_path -g /opt/bin the value is -g
        // /opt/bin.
        var.prefix = s.mid(start, valueStart - start).toString();
        var.value = s.mid(valueStart).toString();
        return var;
    }
    qsizetype i = wordFollowedBySpace(s, start, QLatin1StringView("set"));
    if (i < 0)
        return std::nullopt;
    QStringList options;
    while (true) {
        const qsizetype wordStart = skipSpaces(s, i);
        // Running out of text here means that no name follows. Past the loop, i is therefore on an
        // existing character and s[i] is in range.
        if (wordStart == i || wordStart >= s.size())
            return std::nullopt;
        i = wordStart;
        if (s[i] != QLatin1Char('-'))
            break;
        while (i < s.size() && !isSpace(s[i]))
            ++i;
        options.append(s.mid(wordStart, i - wordStart).toString());
    }
    if (!fishExports(options) || !isNameStart(s[i]))
        return std::nullopt;
    const qsizetype nameStart = i;
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    if (i < s.size() && !isSpace(s[i]))
        return std::nullopt; // set -x PATH[1] …, set -x A=b …
    var.form = EnvForm::fishSet;
    // For set -gx EDITOR vim the prefix is "set -gx ", the name EDITOR and the value vim. The
    // value may be empty, as in set -x A.
    var.prefix = s.mid(start, nameStart - start).toString();
    var.name = s.mid(nameStart, i - nameStart).toString();
    var.value = s.mid(skipSpaces(s, i)).toString();
    return var;
}

} // namespace

bool validName(const QString& name)
{
    if (name.isEmpty() || !isNameStart(name[0]))
        return false;
    return std::all_of(name.cbegin(), name.cend(), isNameChar);
}

std::optional<EnvVar> parseEnvLine(const QString& file, int index, const QString& text)
{
    const QStringView s(text);
    // (\s*) can never swallow the marker's "#" or "export"'s "e", so matching is greedy.
    bool enabled = true;
    qsizetype i = skipLead(s, enabled);
    static constexpr QLatin1StringView exportWord("export");
    if (!s.mid(i).startsWith(exportWord))
        return std::nullopt;
    i += exportWord.size();
    const qsizetype nameStart = skipSpaces(s, i);
    // At least one space must separate export from the name, so exportA=1 does not match.
    if (nameStart == i)
        return std::nullopt;
    i = nameStart;
    if (i >= s.size() || !isNameStart(s[i]))
        return std::nullopt;
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    if (i >= s.size() || s[i] != QLatin1Char('='))
        return std::nullopt;
    const qsizetype valueStart = i + 1;
    if (hasLineTerminator(s.mid(valueStart)))
        return std::nullopt;

    EnvVar var;
    var.file = file;
    var.line = index;
    var.text = text;
    var.name = s.mid(nameStart, i - nameStart).toString();
    // The value runs to the end of the line, trailing comment included: export A=1 # note gives 1
    // # note. Only a shared line is cut back to its first word below; with a quote left open the
    // whole rest stays.
    var.value = s.mid(valueStart).toString();
    var.enabled = enabled;
    // A fixed spelling, not a slice of the line; envLine writes its own export for this form and
    // does not read the prefix.
    var.prefix = QStringLiteral("export ");
    // export A=1 B=2 (or export A=1 B, export A=1; …): rewriting A would lose the rest.
    if (const qsizetype end = shWordEnd(s, valueStart); end >= 0 && moreAfter(s, end)) {
        var.shared = true;
        var.value = s.mid(valueStart, end - valueStart).toString();
    }
    return var;
}

QList<EnvVar> parseEnvLines(const QString& file, int index, const QString& text, EnvSyntax syntax)
{
    QList<EnvVar> vars;
    if (syntax == EnvSyntax::fish) {
        if (auto var = parseFishLine(file, index, text))
            vars.append(std::move(*var));
        return vars;
    }
    std::optional<EnvVar> first = parseEnvLine(file, index, text);
    if (!first)
        return vars;
    vars.append(*first);
    // Past this point the value is exactly the first word, so its length locates the rest of the
    // line. In export A=1 B=2 the first "=" is at 8, and 8 + 1 + 1 = 10 is the index just after
    // A's value.
    if (!first->shared)
        return vars;
    // The first "=" ends the first name: neither the marker nor "export" holds one.
    const qsizetype valueEnd = text.indexOf(QLatin1Char('=')) + 1 + first->value.size();
    for (const auto& [name, value] : moreAssignments(QStringView(text), valueEnd)) {
        // The copy keeps the line index, the full text and the shared flag, so editable() refuses
        // these entries as it does the first.
        EnvVar more = *first;
        more.name = name;
        more.value = value;
        vars.append(std::move(more));
    }
    return vars;
}

QString envLine(EnvForm form, const QString& prefix, bool enabled, const QString& name, const QString& value)
{
    const QString marker = enabled ? QString() : envOffMarker;
    switch (form) {
    case EnvForm::shExport:
        return marker + QStringLiteral("export ") + name + QLatin1Char('=') + value;
    case EnvForm::fishSet:
        // With an empty value the separating space is left out too, giving set -gx A without a
        // trailing blank.
        return marker + prefix + name + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    case EnvForm::fishAddPath:
        // Another name than PATH turns the line into a plain exported variable.
        if (name != QLatin1String("PATH"))
            return marker + QStringLiteral("set -gx ") + name + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
        return marker + prefix + value;
    }
    return QString();
}

std::optional<QString> EnvVar::literal() const
{
    const QStringView v = trimmed(value);
    // Without the size check a lone quote would be its own opening and closing quote and pass as
    // an empty string.
    if (v.size() >= 2 && v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\'')) {
        const QStringView inner = v.mid(1, v.size() - 2);
        // fish reads \\ and \' inside single quotes as escapes.
        if (!inner.contains(QLatin1Char('\'')) && (syntax() == EnvSyntax::sh || !inner.contains(QLatin1Char('\\'))))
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
    // Text that failed the quoted cases, such as 'a'b', is refused here because quotes are not
    // bare characters. An empty value passes the loop and gives an empty string, which callers
    // must tell apart from no plain value.
    for (QChar c : v)
        if (!isBareWordChar(c))
            return std::nullopt;
    return v.toString();
}

bool EnvVar::secret() const
{
    // Looks at the name only, in any letter case and at any position: github_token matches through
    // TOKEN.
    const QString upper = name.toUpper();
    for (const char* word : { "KEY", "TOKEN", "SECRET", "PASS", "SENHA", "CREDENTIAL", "AUTH" })
        if (upper.contains(QLatin1String(word)))
            return true;
    return false;
}

bool EnvVar::editable() const
{
    if (shared)
        return false;
    // A trailing backslash continues the value on the next line, which a one-line edit would cut
    // off.
    if (value.endsWith(QLatin1Char('\\')))
        return false;
    // Must come before the quote count: "it's" holds a single apostrophe, an odd number, yet is a
    // complete plain value.
    if (literal())
        return true;
    // An odd number of either quote suggests a string that goes on in the next line, so such a
    // value is not offered for editing.
    return value.count(QLatin1Char('"')) % 2 == 0 && value.count(QLatin1Char('\'')) % 2 == 0;
}

} // namespace pellara
