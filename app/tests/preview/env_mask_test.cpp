/*
 * Checks maskEnv, which hides the values of an env text line by line. An assignment keeps its name
 * and separator, blank lines and comments written as prose stay, and other lines, including those
 * inside an open quoted value, turn into the mask. The table writes the mask as "*", which
 * expand() replaces before the comparison.
 */
#include "preview/env_mask.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace pellara;

namespace {

struct MaskCase {
    const char* input;
    const char* output; // "*" stands for the six-bullet mask
};

// Each asterisk is replaced, so an expected text cannot contain a literal one.
QString expand(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('*'), envMask);
}

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.input;
}

class MaskEnv : public testing::TestWithParam<MaskCase> { };

TEST_P(MaskEnv, Table)
{
    EXPECT_EQ(maskEnv(QString::fromUtf8(GetParam().input)), expand(GetParam().output)) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Lines, MaskEnv,
    testing::Values(MaskCase { "PORT=80", "PORT=*" }, MaskCase { "export PATH=/usr/bin", "export PATH=*" },
        MaskCase { "name: value", "name:*" }, MaskCase { "# DEBUG=true", "# DEBUG=*" },
        MaskCase { "# Banco de dados local", "# Banco de dados local" }, MaskCase { "#nota", "*" },
        MaskCase { "A=\"one\nB=two\"\nC=3", "A=*\n*\nC=*" }, MaskCase { "A='x\nstill\nend'\nB=1", "A=*\n*\n*\nB=*" },
        MaskCase { "A=\"closed\"\nB=1", "A=*\nB=*" }, MaskCase { "A=  'open\n'\nB=1", "A=*\n*\nB=*" },
        MaskCase { "A=\"x'\n\"", "A=*\n*" }, MaskCase { "PORT=80\n", "PORT=*\n" }, MaskCase { "", "" },
        MaskCase { "\n\n", "\n\n" }, MaskCase { "   \t", "   \t" },
        MaskCase { "  export   KEY_1.x-y =v", "  export   KEY_1.x-y =*" }, MaskCase { "export=1", "export=*" },
        MaskCase { "export =1", "export =*" }, MaskCase { "exportX=1", "exportX=*" }, MaskCase { "export FOO", "*" },
        MaskCase { "  #  export A=1", "  #  export A=*" }, MaskCase { "9X=1", "*" }, MaskCase { "just words", "*" },
        MaskCase { "# url http://x", "*" }, MaskCase { "# a b\r", "# a b\r" },
        MaskCase { "A=1\r\nB=2\r\n", "A=*\nB=*\n" }, MaskCase { "##", "*" }, MaskCase { "# x = 1", "# x =*" },
        MaskCase { "senha=\u00e9\u00e7", "senha=*" }),
    [](const testing::TestParamInfo<MaskCase>& info) {
        // The name is cut at 24 characters and gets the index, which keeps it unique even for an
        // empty input.
        std::string name;
        for (const char* p = info.param.input; *p && name.size() < 24; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name + "_" + std::to_string(info.index);
    });

TEST(MaskEnvShape, KeepsTheLineCount)
{
    // The quote opened on the first line never closes, so the rest is masked, even the empty line.
    // Five line feeds go in and five must come out.
    const QString text = QStringLiteral("A=\"x\n\nB=1\n# c d\nzz\n");
    EXPECT_EQ(maskEnv(text).count(QLatin1Char('\n')), text.count(QLatin1Char('\n')));
}

} // namespace
