// Search results through the system layer: at most 500 entries that still exist (the tool's
// first), folders first in natural order, and the tool's failure as the listing's failure.
#include "core/async.h"
#include "explorer/spotlight_search.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pellara;

namespace {

// Only the search facility is faked.
class SearchLayer : public SystemSearch {
public:
    QStringList found;
    QString failure;
    std::shared_ptr<QPromise<QStringList>> running; // a walk that has not ended, when set
    // Answers in a fixed order: a set `running` wins over `failure`, and `failure` over `found`.
    // Both arguments are ignored, so the folder and text a test passes filter nothing here.
    QFuture<QStringList> searchByName(const QString&, const QString&) const override
    {
        if (running)
            return running->future();
        if (!failure.isEmpty())
            return failedFuture<QStringList>(AppError(failure));
        return readyFuture(QStringList(found));
    }
};

class Search : public ::testing::Test {
protected:
    // gtest runs TearDown before it destroys the fixture's members, so the registered pointer is
    // dropped while `layer` still exists.
    void SetUp() override { setSystemFacilities({ .search = &layer }); }
    void TearDown() override { setSystemFacilities({}); }
    SearchLayer layer;
    QTemporaryDir dir;
};

} // namespace

// Of the 2000 paths 1500 exist. Read from f1999 down, each run of four yields three files, so 166
// runs (down to f1336) give 498, and f1335 and f1334 complete the 500.
TEST_F(Search, TheToolsFirst500ThatStillExist)
{
    QStringList kept;
    for (int i = 0; i < 2000; ++i) {
        // Four padded digits make plain string order equal to number order, so the std::sort below
        // can predict the natural order of the search.
        const QString path = dir.path() + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 4 != 1) // every fourth one vanished before it could be read
            test::writeFile(path, "x");
        layer.found << path;
    }
    // With the tool's order opposite to name order, a search that sorted before cutting to 500
    // would keep the low numbers and miss f1999.
    std::reverse(layer.found.begin(), layer.found.end());
    for (const QString& path : std::as_const(layer.found))
        if (QFile::exists(path) && kept.size() < 500)
            kept << path.mid(path.lastIndexOf('/') + 1);
    std::sort(kept.begin(), kept.end());
    const QList<FileEntry> entries = test::await(spotlightSearch(dir.path(), "f"));
    ASSERT_EQ(entries.size(), 500);
    QStringList names;
    for (const FileEntry& e : entries)
        names << e.name;
    EXPECT_EQ(names, kept);
    EXPECT_EQ(names.last(), QStringLiteral("f1999"));
    EXPECT_EQ(entries[0].size, 1);
    EXPECT_FALSE(entries[0].isDir);
}

// The array is itself the expected order: accents and case do not push a name back, and 2 comes
// before 10. a.txt and B.txt lack the "o" searched for and are still expected, since matching is
// left to the tool.
TEST_F(Search, ResultsAreFoldersFirstInNaturalOrder)
{
    QStringList want;
    for (const char* name : { "Área de Trabalho/", "foto 2/", "Projetos/", "a.txt", "B.txt", "foto 2.jpg", "foto 10.jpg" }) {
        QString n = QString::fromUtf8(name);
        // A trailing slash marks a folder to create; it is cut off so that the name compares equal
        // to the entry's.
        if (n.endsWith('/')) {
            n.chop(1);
            QDir(dir.path()).mkdir(n);
        } else {
            test::writeFile(dir.path() + "/" + n, "x");
        }
        want << n;
        layer.found << dir.path() + "/" + n;
    }
    std::sort(layer.found.begin(), layer.found.end()); // byte order, as a tool gives it
    QStringList names;
    for (const FileEntry& e : test::await(spotlightSearch(dir.path(), "o")))
        names << e.name;
    EXPECT_EQ(names, want);
}

// A link takes isDir from its target but keeps its own path. `broken` points at a path that is
// never created, so it counts as no longer existing and one entry is left.
TEST_F(Search, FoldersFollowLinksAreMarkedAndNothingFoundIsEmpty)
{
    QDir(dir.path()).mkdir("sub");
    QFile::link(dir.path() + "/sub", dir.path() + "/link");
    QFile::link(dir.path() + "/nowhere", dir.path() + "/broken");
    layer.found = { dir.path() + "/link", dir.path() + "/broken" };
    const QList<FileEntry> entries = test::await(spotlightSearch(dir.path(), "l"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].isDir);
    EXPECT_EQ(entries[0].path, dir.path() + "/link");
    EXPECT_TRUE(entries[0].isLink);
    EXPECT_EQ(entries[0].linkTarget, dir.path() + "/sub");
    // A symbolic link's size is the length of its target path in bytes, hence the UTF-8 conversion
    // instead of the QString's length.
    EXPECT_EQ(entries[0].size, (dir.path() + "/sub").toUtf8().size()); // the link's own
    layer.found.clear();
    EXPECT_TRUE(test::await(spotlightSearch(dir.path(), "zzz")).isEmpty());
}

TEST_F(Search, TheToolsFailureFailsTheSearch)
{
    layer.failure = QStringLiteral("find: falhou");
    try {
        test::await(spotlightSearch(dir.path(), "x"));
        // Reached when await returns normally; without it, a search that swallowed the failure
        // would pass.
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("find: falhou"));
    }
}

TEST_F(Search, CancellingTheResultsStopsTheWalk)
{
    layer.running = std::make_shared<QPromise<QStringList>>();
    layer.running->start();
    QFuture<QList<FileEntry>> results = spotlightSearch(dir.path(), "f");
    results.cancel();
    EXPECT_TRUE(pellara::test::waitUntil([&] { return layer.running->isCanceled(); }));
    // Cancelling does not finish a promise: the walk reports its own end here, after which the
    // results must finish too.
    layer.running->finish();
    EXPECT_TRUE(pellara::test::waitUntil([&] { return results.isFinished(); }));
}


TEST(SearchSummary, SaysHowManyForWhatAndWhere)
{
    const std::tuple<qsizetype, QString> cases[] = {
        { 12, "12 resultados para 'pagar' em Documentos" },
        { 1, "1 resultado para 'pagar' em Documentos" },
        { 0, "Nenhum resultado para 'pagar' em Documentos" },
    };
    for (const auto& [count, line] : cases)
        EXPECT_EQ(searchSummary(count, "pagar", "Documentos"), line);
}
