/*
 * Checks how one line of a shell start-up file becomes environment variables, and how a variable
 * is written back as a line. Tables of text and expected result drive the sh and fish grammars;
 * other tests cover what is derived from a value or a name, such as its literal or whether it is
 * secret. Lines that may set several variables go through described(), which flattens them to
 * strings so that count, order and flags compare in one go.
 */
#include "env/env_var.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace pellara;

namespace {

// A null name marks a line that must be rejected; the test then returns before it reads value and
// enabled, so those are fillers in such a row.
struct LineCase {
    const char* text;
    const char* name; // nullptr: not a variable line
    const char* value;
    bool enabled;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.text;
}

class LineGrammar : public testing::TestWithParam<LineCase> { };

TEST_P(LineGrammar, Recognises)
{
    const LineCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const auto var = parseEnvLine(QStringLiteral(".zshrc"), 7, text);
    if (!c.name) {
        EXPECT_EQ(var, std::nullopt);
        return;
    }
    ASSERT_TRUE(var);
    EXPECT_EQ(var->file, QStringLiteral(".zshrc"));
    EXPECT_EQ(var->line, 7);
    EXPECT_EQ(var->text, text);
    EXPECT_EQ(var->name, QString::fromUtf8(c.name));
    EXPECT_EQ(var->value, QString::fromUtf8(c.value));
    EXPECT_EQ(var->enabled, c.enabled);
}

// The value is all that follows the first equals sign, untrimmed: "export  _X9==b " gives "=b "
// with its trailing space. A carriage return or U+2028 in the value rejects the line, and the off
// marker must match space for space. Tests are named by index, so a row added in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Lines, LineGrammar,
    testing::Values(LineCase { "export EDITOR=vim", "EDITOR", "vim", true },
        LineCase { "  export EDITOR=vim", "EDITOR", "vim", true },
        LineCase { "# pellara-off: export A=1", "A", "1", false },
        LineCase { "\t# pellara-off: export A=1", "A", "1", false },
        LineCase { "export A=1 # note", "A", "1 # note", true }, LineCase { "export\tA=", "A", "", true },
        LineCase { "export  _X9==b ", "_X9", "=b ", true },
        LineCase { "export PATH=\"$HOME/bin:$PATH\"", "PATH", "\"$HOME/bin:$PATH\"", true },
        LineCase { "export CAF=\xc3\xa9", "CAF", "\xc3\xa9", true },
        LineCase { "export A=1\r", nullptr, nullptr, true },
        LineCase { "export A=x\xe2\x80\xa8y", nullptr, nullptr, true }, LineCase { "export A", nullptr, nullptr, true },
        LineCase { "A=1", nullptr, nullptr, true }, LineCase { "exportA=1", nullptr, nullptr, true },
        LineCase { "export 9A=1", nullptr, nullptr, true }, LineCase { "export A-B=1", nullptr, nullptr, true },
        LineCase { "export A =1", nullptr, nullptr, true },
        LineCase { "#pellara-off: export A=1", nullptr, nullptr, true },
        LineCase { "# pellara-off:  export A=1", nullptr, nullptr, true },
        LineCase { "# export A=1", nullptr, nullptr, true }, LineCase { "alias ll='ls -l'", nullptr, nullptr, true },
        LineCase { "typeset -x A=1", nullptr, nullptr, true }, LineCase { "", nullptr, nullptr, true }),
    [](const testing::TestParamInfo<LineCase>& info) { return "line_" + std::to_string(info.index); });

// A value can be editable without having a literal: "$HOME" in double quotes depends on expansion,
// yet its quotes are balanced.
struct ValueCase {
    const char* value;
    const char* literal; // nullptr: none
    bool editable;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.value;
}

class DerivedProperties : public testing::TestWithParam<ValueCase> { };

TEST_P(DerivedProperties, LiteralAndEditable)
{
    EnvVar var;
    var.name = QStringLiteral("X");
    var.value = QString::fromUtf8(GetParam().value);
    // Null needs its own branch: fromUtf8(nullptr) yields a null QString, which equals "", so "no
    // literal" would be read as an expected empty literal.
    if (GetParam().literal)
        EXPECT_EQ(var.literal(), QString::fromUtf8(GetParam().literal));
    else
        EXPECT_EQ(var.literal(), std::nullopt);
    EXPECT_EQ(var.editable(), GetParam().editable);
}

// Without a literal, an odd number of either quote or a final backslash makes a value fixed.
// 'a'\''b' holds five single quotes and is fixed; 'it''s' holds four and stays editable. The
// backslash of 'abc\' sits before the closing quote, so there it is plain text and the literal is
// abc\.
INSTANTIATE_TEST_SUITE_P(Values, DerivedProperties,
    testing::Values(ValueCase { "vim", "vim", true }, ValueCase { "  vim  ", "vim", true }, ValueCase { "", "", true },
        ValueCase { "'a b'", "a b", true }, ValueCase { "\"a b\"", "a b", true }, ValueCase { "''", "", true },
        ValueCase { "user@host:/a,b+c=d%e.f-g_h", "user@host:/a,b+c=d%e.f-g_h", true },
        ValueCase { "\"$HOME\"", nullptr, true }, ValueCase { "\"a\\\"b\"", nullptr, false },
        ValueCase { "\"`x`\"", nullptr, true }, ValueCase { "$HOME/bin", nullptr, true },
        ValueCase { "1 # note", nullptr, true }, ValueCase { "'a'\\''b'", nullptr, false },
        ValueCase { "abc\\", nullptr, false }, ValueCase { "'abc\\'", "abc\\", true },
        ValueCase { "\"a", nullptr, false }, ValueCase { "'it''s'", nullptr, true },
        ValueCase { "'/opt/my tools/bin':\"$PATH\"", nullptr, true }, ValueCase { "caf\xc3\xa9", nullptr, true }),
    [](const testing::TestParamInfo<ValueCase>& info) { return "value_" + std::to_string(info.index); });

TEST(EnvVarNames, SecretAndPath)
{
    const auto var = [](const char* name) {
        EnvVar v;
        v.name = QString::fromLatin1(name);
        return v;
    };
    // Matching is by fragment and ignores case, so KEYBOARD counts as secret because it contains
    // KEY.
    for (const char* name : { "MY_TOKEN", "api_key", "github_Auth", "DB_PASSWORD", "SENHA_BANCO", "aws_credentials",
             "KEYBOARD", "client_secret" })
        EXPECT_TRUE(var(name).secret()) << name;
    for (const char* name : { "EDITOR", "PATH", "HOME", "CREDIT", "PAS", "TOKE" })
        EXPECT_FALSE(var(name).secret()) << name;
    EXPECT_TRUE(var("PATH").isPath());
    EXPECT_FALSE(var("path").isPath());
    EXPECT_FALSE(var("MANPATH").isPath());
}

TEST(EnvVarNames, ValidName)
{
    for (const char* name : { "A", "_", "JAVA_HOME", "a1_b2", "_9" })
        EXPECT_TRUE(validName(QString::fromLatin1(name))) << name;
    for (const char* name : { "", "9LIVES", "A-B", "A B", "A.B", "A=", "\xc3\xa9" })
        EXPECT_FALSE(validName(QString::fromUtf8(name))) << name;
}

// Every variable of one line as "NAME=value", each marked "(shared)" when the line sets
// more, "(off)" when switched off, with its literal after "->" when it has none other than
// the value itself.
QStringList described(const char* text, EnvSyntax syntax)
{
    QStringList out;
    for (const EnvVar& v : parseEnvLines(QStringLiteral("f"), 0, QString::fromUtf8(text), syntax)) {
        QString d = v.name + QLatin1Char('=') + v.value;
        // An empty optional differs from any string, so a missing literal gets spelled out, while
        // a literal equal to the value adds nothing: 'x y' is followed by x y, but 1 stays bare.
        if (v.literal() != v.value)
            d += QStringLiteral(" -> ") + v.literal().value_or(QStringLiteral("<none>"));
        if (v.shared)
            d += QStringLiteral(" (shared)");
        if (!v.enabled)
            d += QStringLiteral(" (off)");
        if (!v.editable())
            d += QStringLiteral(" (fixed)");
        out << d;
    }
    return out;
}

TEST(EnvLines, ShLinesThatSetSeveralVariablesAreSharedAndNeverEditable)
{
    // A second word after the value makes the line shared, even one that sets nothing: "export A=1
    // B" yields A alone, still shared. Spaces inside quotes or $( ) do not end a word. A comment
    // is no second word, so "A=1 # B=2" keeps the whole tail as its value.
    const struct {
        const char* text;
        QStringList vars;
    } cases[] = {
        { "export A=1 B=2", { "A=1 (shared) (fixed)", "B=2 (shared) (fixed)" } },
        { "export A='x y' B=\"$HOME/z\" # c", { "A='x y' -> x y (shared) (fixed)", "B=\"$HOME/z\" -> <none> (shared) (fixed)" } },
        { "export A=$(brew --prefix) B=1", { "A=$(brew --prefix) -> <none> (shared) (fixed)", "B=1 (shared) (fixed)" } },
        { "export A=1 B", { "A=1 (shared) (fixed)" } },
        { "export A=1; echo hi", { "A=1; -> <none> (shared) (fixed)" } },
        { "export A=1 # B=2", { "A=1 # B=2 -> <none>" } },
        { "export A='1 2'", { "A='1 2' -> 1 2" } },
        { "export A=\"$(cat x y)\"", { "A=\"$(cat x y)\" -> <none>" } },
        { "export A='open", { "A='open -> <none> (fixed)" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(c.text, EnvSyntax::sh), c.vars) << c.text;
}

TEST(EnvLines, FishSetWithExportAndFishAddPath)
{
    // An export flag is needed, short or long, and -e or -q beside it rejects the line. The
    // arguments form one value, so "LIST a b c" is a single variable without a literal.
    // fish_add_path reads as PATH with its options kept in the value, and yields nothing without
    // arguments.
    const struct {
        const char* text;
        QStringList vars;
    } cases[] = {
        { "set -gx EDITOR vim", { "EDITOR=vim" } },
        { "  set -x  GOPATH '/opt/go'", { "GOPATH='/opt/go' -> /opt/go" } },
        { "set --global --export LANG pt_BR.UTF-8", { "LANG=pt_BR.UTF-8" } },
        { "set -Ux TOKEN \"abc\"", { "TOKEN=\"abc\" -> abc" } },
        { "set -gx PATH $PATH ~/bin", { "PATH=$PATH ~/bin -> <none>" } },
        { "set -gx LIST a b c", { "LIST=a b c -> <none>" } },
        { "set -gx EMPTY", { "EMPTY=" } },
        { "set -gx Q 'a\\b'", { "Q='a\\b' -> <none>" } },
        { "# pellara-off: set -gx OFF 1", { "OFF=1 (off)" } },
        { "fish_add_path /opt/bin", { "PATH=/opt/bin" } },
        { "fish_add_path -m ~/go/bin /x", { "PATH=-m ~/go/bin /x -> <none>" } },
        { "set -g NOT_EXPORTED 1", {} },
        { "set -e -x ERASED", {} },
        { "set -xq QUERIED", {} },
        { "set -gx PATH[1] /x", {} },
        { "set PLAIN 1", {} },
        { "export A=1", {} },
        { "setenv A 1", {} },
        { "fish_add_path", {} },
        { "set -gx A 1\r", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(c.text, EnvSyntax::fish), c.vars) << c.text;
}

TEST(EnvLines, LinesAreWrittenInTheirOwnForm)
{
    const EnvVar fish = parseEnvLines("f", 0, "  set -x  GOPATH /opt/go", EnvSyntax::fish).front();
    // Indentation is dropped, but the prefix keeps the command as typed, including the two spaces
    // after -x.
    EXPECT_EQ(envLine(fish.form, fish.prefix, false, "GOPATH", "'/srv/go'"), "# pellara-off: set -x  GOPATH '/srv/go'");
    const EnvVar path = parseEnvLines("f", 0, "fish_add_path -m /opt/bin", EnvSyntax::fish).front();
    // The -m was parsed as part of the old value, so the new value replaces it too.
    EXPECT_EQ(envLine(path.form, path.prefix, true, "PATH", "/opt/sbin"), "fish_add_path /opt/sbin");
    // fish_add_path can set nothing but PATH, so another name falls back to set -gx.
    EXPECT_EQ(envLine(path.form, path.prefix, true, "TOOLS", "/opt/sbin"), "set -gx TOOLS /opt/sbin");
    EXPECT_EQ(envLine(EnvForm::shExport, "export  ", false, "A", "1"), "# pellara-off: export A=1");
    EXPECT_EQ(fishQuote(QStringLiteral("it's a\\b")), QStringLiteral("'it\\'s a\\\\b'"));
}

} // namespace
