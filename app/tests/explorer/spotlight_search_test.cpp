// Search results through the system layer: at most 500 entries that still exist, in the
// tool's order, and the tool's failure as the listing's failure.
#include "core/async.h"
#include "explorer/spotlight_search.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Only the search facility is faked.
class SearchLayer : public SystemSearch {
public:
    // Returned whatever folder or text is searched for, so a test decides the outcome by filling
    // this list beforehand.
    QStringList found;
    QString failure;
    QFuture<QStringList> searchByName(const QString&, const QString&) const override
    {
        // A failure text takes precedence over found.
        if (!failure.isEmpty())
            return failedFuture<QStringList>(AppError(failure));
        return readyFuture(QStringList(found));
    }
};

class Search : public ::testing::Test {
protected:
    // Registers a pointer to the fixture's own member, so TearDown has to unregister it before the
    // fixture is destroyed.
    void SetUp() override { setSystemFacilities({ .search = &layer }); }
    void TearDown() override { setSystemFacilities({}); }
    SearchLayer layer;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Search, TheFirst500ThatStillExistInTheToolsOrder)
{
    for (int i = 0; i < 2000; ++i) {
        // Padded to four digits: 7 becomes f0007.
        const QString path = dir.path() + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 4 != 1) // every fourth one vanished before it could be read
            test::writeFile(path, "x");
        layer.found << path;
    }
    // Puts f1999 first, so a result sorted by name instead of kept in the given order would be
    // noticed.
    std::reverse(layer.found.begin(), layer.found.end());
    const QList<FileEntry> entries = test::await(spotlightSearch(dir.path(), "f"));
    // Of the 2000 paths 1500 exist, so it is the limit that sets this count.
    ASSERT_EQ(entries.size(), 500);
    EXPECT_EQ(entries[0].name, QStringLiteral("f1999"));
    EXPECT_EQ(entries[1].name, QStringLiteral("f1998"));
    // 1997 leaves a remainder of 1 when divided by 4, so f1997 was never written and f1996 moves
    // up to third place.
    EXPECT_EQ(entries[2].name, QStringLiteral("f1996"));
    EXPECT_EQ(entries[0].size, 1);
    EXPECT_FALSE(entries[0].isDir);
}

TEST_F(Search, FoldersFollowLinksAndNothingFoundIsEmpty)
{
    QDir(dir.path()).mkdir("sub");
    QFile::link(dir.path() + "/sub", dir.path() + "/link");
    // The link itself exists but its target does not, and the search is expected to drop it.
    QFile::link(dir.path() + "/nowhere", dir.path() + "/broken");
    layer.found = { dir.path() + "/link", dir.path() + "/broken" };
    const QList<FileEntry> entries = test::await(spotlightSearch(dir.path(), "l"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].isDir);
    // The entry counts as a folder through its target, yet keeps the link's own path.
    EXPECT_EQ(entries[0].path, dir.path() + "/link");
    layer.found.clear();
    EXPECT_TRUE(test::await(spotlightSearch(dir.path(), "zzz")).isEmpty());
}

TEST_F(Search, TheToolsFailureFailsTheSearch)
{
    layer.failure = QStringLiteral("find: falhou");
    try {
        test::await(spotlightSearch(dir.path(), "x"));
        // Reached when await returns normally, that is, when the failure got lost on the way.
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("find: falhou"));
    }
}
