// libFuzzer target: the start-up file line grammar and the derived properties equal the
// same rules written as regular expressions.
#include "env/env_var.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// \s and "." of the rules' regular expressions, spelled out for PCRE.
const QString space = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
// Carriage return and the two Unicode separators are excluded along with newline, so "export
// A=1\r" cannot reach the closing \z and is no variable line.
const QString any = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

// Fills the {S} and {ANY} placeholders in its own copy of the pattern. Both stand for a whole
// character class, so a quantifier may follow them directly.
QRegularExpression rule(QString pattern, QRegularExpression::PatternOptions options = {})
{
    return QRegularExpression(
        pattern.replace(QStringLiteral("{S}"), space).replace(QStringLiteral("{ANY}"), any), options);
}

// Trims first, then tries the single-quoted, double-quoted and bare forms: "  'a b' " becomes 'a
// b' and yields a b. An empty value matches the bare form, so it gives an empty string and not
// nullopt.
std::optional<QString> referenceLiteral(const QString& value)
{
    // The lazy group leaves trailing space to the last {S}*; a greedy one would keep it in the
    // capture.
    static const QRegularExpression trim
        = rule(QStringLiteral("^{S}*(.*?){S}*\\z"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression single(QStringLiteral("^'([^']*)'\\z"));
    static const QRegularExpression dbl(QStringLiteral("^\"([^\"$`\\\\]*)\"\\z"));
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]*\\z"));
    const QString v = trim.match(value).captured(1);
    if (const auto m = single.match(v); m.hasMatch())
        return m.captured(1);
    if (const auto m = dbl.match(v); m.hasMatch())
        return m.captured(1);
    if (bare.match(v).hasMatch())
        return v;
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QRegularExpression grammar
        = rule(QStringLiteral("^({S}*)(# pellara-off: )?export{S}+([A-Za-z_][A-Za-z0-9_]*)=({ANY}*)\\z"));
    static const QRegularExpression secret(
        QStringLiteral("KEY|TOKEN|SECRET|PASS|SENHA|CREDENTIAL|AUTH"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Also as the start of a variable line, so the fuzzer need not find "export" itself.
        lines << line << QStringLiteral("export ") + line << QStringLiteral(" # pellara-off: export ") + line;
    }
    for (const QString& line : lines) {
        const auto var = pellara::parseEnvLine(QStringLiteral(".zshrc"), 3, line);
        const auto m = grammar.match(line);
        if (var.has_value() != m.hasMatch())
            std::abort();
        if (!var)
            continue;
        // A line that does more than set one variable keeps only its first word as the value.
        const bool value = var->shared ? m.captured(4).startsWith(var->value) : var->value == m.captured(4);
        if (var->text != line || var->line != 3 || var->name != m.captured(3) || !value
            || var->enabled != !m.hasCaptured(2))
            std::abort();
        const auto literal = var->literal();
        if (literal != referenceLiteral(var->value))
            std::abort();
        const bool editable = !var->shared && !var->value.endsWith(QLatin1Char('\\'))
            && (literal
                || (var->value.count(QLatin1Char('"')) % 2 == 0 && var->value.count(QLatin1Char('\'')) % 2 == 0));
        if (var->editable() != editable || var->secret() != secret.match(var->name).hasMatch())
            std::abort();
    }
    return 0;
}
