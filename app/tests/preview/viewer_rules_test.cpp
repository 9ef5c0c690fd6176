// Which files open inside, the preview key, and how text lines are cut and coloured.
#include "core/file_entry.h"
#include "preview/line_style.h"
#include "preview/opens_inside.h"

#include <gtest/gtest.h>

using namespace pellara;

namespace {

FileEntry file(const QString& name, bool isDir = false)
{
    FileEntry e;
    e.name = name;
    e.path = QStringLiteral("/p/") + name;
    e.isDir = isDir;
    return e;
}

} // namespace

TEST(OpensInside, PreviewKindsExceptWebPages)
{
    const struct {
        const char* name;
        bool isDir;
        bool inside;
    } cases[] = {
        { "notes.txt", false, true },
        { "a.YML", false, true },
        { "t.csv", false, true },
        { ".env.local", false, true },
        { "doc.PDF", false, true },
        { "index.html", false, false },
        { "page.HTM", false, false },
        { "photo.jpg", false, false },
        { "x.txt", true, false },
        { "Makefile", false, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(opensInside(file(QString::fromUtf8(c.name), c.isDir)), c.inside) << c.name;
}

TEST(PreviewKey, ChangesWithTimeAndSizeOnly)
{
    FileEntry e = file(QStringLiteral("b.txt"));
    e.path = QStringLiteral("/a/b.txt");
    e.size = 42;
    e.modified = QDateTime::fromMSecsSinceEpoch(1700000000123);
    EXPECT_EQ(previewKey(e), QStringLiteral("/a/b.txt|1700000000123|42"));
    FileEntry grown = e;
    grown.size = 43;
    FileEntry touched = e;
    touched.modified = e.modified.addMSecs(1);
    EXPECT_NE(previewKey(grown), previewKey(e));
    EXPECT_NE(previewKey(touched), previewKey(e));
}

TEST(LineStyle, LongLinesAreCutAt2000WithAnEllipsis)
{
    const QString line(5000, QLatin1Char('x'));
    const QString shown = shownLine(line);
    EXPECT_EQ(shown.size(), 2001);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    EXPECT_EQ(shownLine(QString(2000, QLatin1Char('y'))), QString(2000, QLatin1Char('y')));
}

TEST(LineStyle, YamlKeysAndCommentsOnlyInYamlFiles)
{
    EXPECT_TRUE(isYamlName(QStringLiteral("config.YML")));
    EXPECT_TRUE(isYamlName(QStringLiteral("a.yaml")));
    EXPECT_FALSE(isYamlName(QStringLiteral("a.yml.txt")));

    const QString item = QStringLiteral("  - name: x");
    EXPECT_EQ(lineRuns(item, true),
        (QList<LineRun> { { 0, 4, LineRole::normal }, { 4, 5, LineRole::key }, { 9, 2, LineRole::normal } }));
    EXPECT_EQ(lineRuns(QStringLiteral("   # note: x"), true), (QList<LineRun> { { 0, 12, LineRole::comment } }));
    EXPECT_EQ(lineRuns(QStringLiteral("key:"), true), (QList<LineRun> { { 0, 4, LineRole::key } }));
    // A colon not followed by white space is not a key; nothing is coloured outside YAML.
    EXPECT_EQ(lineRuns(QStringLiteral("url:http"), true), (QList<LineRun> { { 0, 8, LineRole::normal } }));
    EXPECT_EQ(lineRuns(item, false), (QList<LineRun> { { 0, 11, LineRole::normal } }));
}

TEST(LineStyle, YamlKeyCharactersAreAsciiWordCharacters)
{
    const struct {
        QString line;
        bool key;
    } cases[] = {
        { QStringLiteral("nome_1.sub/x-y: a"), true },
        { QStringLiteral("\"chave\": a"), true },
        { QStringLiteral("chave:\u00A0a"), true }, // any Unicode space after the colon
        { QStringLiteral("descrição: a"), false },
        { QStringLiteral("ключ: a"), false },
        { QStringLiteral("名前: a"), false },
    };
    for (const auto& c : cases) {
        const QList<LineRun> runs = lineRuns(c.line, true);
        EXPECT_EQ(!runs.isEmpty() && runs.first().role == LineRole::key, c.key) << c.line.toStdString();
    }
}
