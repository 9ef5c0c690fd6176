/*
 * Checks parseCsv against a table of short texts and against long generated ones. The table runs
 * through one parameterized test and settles how the delimiter is chosen, what quotes mean, how
 * lines end and which rows are dropped. The plain tests cover long runs and the bounds of 300 rows
 * and 40 fields a row. They share no state and need no order.
 */
#include "preview/csv.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace pellara;

namespace {

using Rows = QList<QStringList>;

// The label also becomes the test's name, so it must stay unique once its punctuation is replaced
// by underscores.
struct CsvCase {
    const char* label;
    QString text;
    Rows rows;
};

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const CsvCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParseCsv : public testing::TestWithParam<CsvCase> { };

TEST_P(ParseCsv, Table)
{
    // Whole tables are compared, so a lost or extra row counts. A blank line gives no row, while
    // ",," gives one row of three empty fields.
    EXPECT_EQ(parseCsv(GetParam().text), GetParam().rows);
}

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The most frequent delimiter of the first line wins, and a tie keeps the comma: "a,b;c" has one
// of each and splits into "a" and "b;c", while two tabs beat one comma. Later lines do not count,
// so "b;c;d" stays one field after a first line "a". A quote opens a quoted field only at the
// field's start; inside it, delimiters and line breaks are plain text.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCsv,
    testing::Values(CsvCase { "semicolons", q("a;b;c\n1;2;3"), Rows { { "a", "b", "c" }, { "1", "2", "3" } } },
        CsvCase { "tie keeps comma", q("a,b;c\n1,2;3"), Rows { { "a", "b;c" }, { "1", "2;3" } } },
        CsvCase { "two tabs beat one comma", q("a\tb,c\td\nx\ty"), Rows { { "a", "b,c", "d" }, { "x", "y" } } },
        CsvCase { "no delimiter gives comma", q("abc\nx,y"), Rows { { "abc" }, { "x", "y" } } },
        CsvCase { "only second line counts not", q("a\nb;c;d"), Rows { { "a" }, { "b;c;d" } } },
        CsvCase { "doubled quote", q("\"a\"\"b\",x"), Rows { { "a\"b", "x" } } },
        CsvCase { "quote mid field is ordinary", q("ab\"c\"d,e"), Rows { { "ab\"c\"d", "e" } } },
        CsvCase { "quoted delimiter and line break", q("\"x,y\nz\",w\n1,2"), Rows { { "x,y\nz", "w" }, { "1", "2" } } },
        CsvCase { "quoted CR kept", q("\"a\r\nb\",c"), Rows { { "a\r\nb", "c" } } },
        CsvCase { "blank lines dropped", q("a,b\n\n\nc,d\n"), Rows { { "a", "b" }, { "c", "d" } } },
        CsvCase { "commas only", q(",,\n"), Rows { { "", "", "" } } },
        CsvCase { "CR LF", q("a,b\r\nc,d\r\n"), Rows { { "a", "b" }, { "c", "d" } } },
        CsvCase { "unbalanced quote runs to the end", q("\"a,b\nc,d"), Rows { { "a,b\nc,d" } } },
        CsvCase { "quote at very end", q("a,\"b\""), Rows { { "a", "b" } } },
        CsvCase { "text after closing quote", q("\"a\"b,c"), Rows { { "ab", "c" } } },
        CsvCase { "empty quoted field", q("\"\",x"), Rows { { "", "x" } } },
        CsvCase { "fields not trimmed", q(" a , b "), Rows { { " a ", " b " } } },
        CsvCase { "empty text", q(""), Rows {} }, CsvCase { "lone quote", q("\""), Rows {} },
        CsvCase { "characters not bytes", q("é;ü;日本\n🙂;x"), Rows { { "é", "ü", "日本" }, { "🙂", "x" } } },
        CsvCase { "uneven rows", q("a,b,c\nd\ne,f"), Rows { { "a", "b", "c" }, { "d" }, { "e", "f" } } }),
    [](const testing::TestParamInfo<CsvCase>& info) {
        // GoogleTest names may hold only letters, digits and underscores, so "CR LF" becomes
        // CR_LF. The cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ParseCsvRuns, FieldsOfEveryLengthEndWhereTheyShould)
{
    // Long runs are searched several characters at a time: end them at every offset.
    QString text;
    Rows expected;
    for (int n = 1; n <= 40; ++n) {
        const QString a(n, QLatin1Char('a'));
        // The second field has n % 17 accented letters, then a q and a quote that is ordinary
        // because it is not at the field's start. For n = 18 the row is eighteen a's, a comma, one
        // é and q", ended by a bare line feed as n is even.
        const QString b = QString(n % 17, QChar(0x00e9)) + QStringLiteral("q\"");
        text += a + QLatin1Char(',') + b + (n % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        expected.append({ a, b });
    }
    EXPECT_EQ(parseCsv(text), expected);
}

TEST(ParseCsvLimits, StopsAtThreeHundredRows)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("r%1,v\n").arg(i);
    const Rows rows = parseCsv(text);
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows.front(), QStringList({ "r0", "v" }));
    // Row 299 is the last one kept: the bound takes the first 300 rows and ignores the other 700.
    EXPECT_EQ(rows.back(), QStringList({ "r299", "v" }));
}

TEST(ParseCsvLimits, ExactlyThreeHundredRowsWithoutFinalFeed)
{
    QStringList lines;
    for (int i = 0; i < 301; ++i)
        lines << QStringLiteral("a%1,b").arg(i);
    // The three-hundredth row has no line feed after it and must still be counted. With 301 lines,
    // the text left at the end must not become one row too many.
    EXPECT_EQ(parseCsv(lines.mid(0, 300).join(QLatin1Char('\n'))).size(), 300);
    EXPECT_EQ(parseCsv(lines.join(QLatin1Char('\n'))).size(), 300);
}

TEST(ParseCsvLimits, KeepsFirstFortyFields)
{
    QStringList fields;
    for (int i = 0; i < 50; ++i)
        fields << QString::number(i);
    const Rows rows = parseCsv(fields.join(QLatin1Char(',')) + QStringLiteral("\nx,y"));
    ASSERT_EQ(rows.size(), 2);
    // Fields 40 to 49 are dropped, neither joined to the last one kept nor moved to a new row, and
    // the next row starts afresh.
    EXPECT_EQ(rows[0], fields.mid(0, 40));
    EXPECT_EQ(rows[1], QStringList({ "x", "y" }));
}

TEST(ParseCsvLimits, TenThousandColumns)
{
    QStringList fields;
    for (int i = 0; i < 10000; ++i)
        fields << QStringLiteral("c%1").arg(i);
    const QString line = fields.join(QLatin1Char(';'));
    // The second copy of the line ends with the text instead of a line feed, so the field bound is
    // tested on both ways of ending a row.
    const Rows rows = parseCsv(line + QLatin1Char('\n') + line);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], fields.mid(0, 40));
    EXPECT_EQ(rows[1], fields.mid(0, 40));
}

} // namespace
