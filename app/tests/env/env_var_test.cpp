#include "env/env_var.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace pellara;

namespace {

struct LineCase {
    const char* text;
    const char* name; // nullptr: not a variable line
    const char* value;
    bool enabled;
};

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
    if (GetParam().literal)
        EXPECT_EQ(var.literal(), QString::fromUtf8(GetParam().literal));
    else
        EXPECT_EQ(var.literal(), std::nullopt);
    EXPECT_EQ(var.editable(), GetParam().editable);
}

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

} // namespace
