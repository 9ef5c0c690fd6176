// The rows model signals single runs of rows as ranges, and the columns cache lists each
// folder once per current folder.
#include "core/async.h"
#include "files/columns_cache.h"
#include "files/entry_model.h"
#include "test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;

namespace {
// Each name becomes a file in /d with every other field left at its default, which is why a test
// can name the entry for ".config" as "/d/.config".
QList<FileEntry> named(const QStringList& names)
{
    QList<FileEntry> out;
    for (const QString& n : names) {
        FileEntry e;
        e.name = n;
        e.path = QStringLiteral("/d/") + n;
        out << e;
    }
    return out;
}
} // namespace

TEST(EntryModel, InsertsAndRemovesOneRunAsARange)
{
    EntryModel model;
    model.setEntries(named({ "a", "b", "c" }));
    // The spies are attached after the first setEntries, so the signals of that first fill are not
    // counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // "a" matches at the front and "b", "c" at the back, so only rows 1 and 2 are new. Arguments 1
    // and 2 of rowsInserted are the first and last row of the run, both inclusive.
    model.setEntries(named({ "a", "a1", "a2", "b", "c" }));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    model.setEntries(named({ "a", "b", "c" }));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(reset.size(), 0);
    // Nothing is shared with the old rows, so the change is no single run and the model resets.
    model.setEntries(named({ "x", "y" }));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("y"));
}

TEST(ColumnsCache, ListsOncePerFolderUntilTheCurrentFolderChanges)
{
    QStringList loads;
    ColumnsCache cache([&](const QString& p) {
        loads << p;
        return readyFuture(named({ "x" }));
    });
    cache.setCurrent("/a/b");
    cache.listing("/");
    cache.listing("/a");
    cache.listing("/");
    EXPECT_EQ(loads, (QStringList { "/", "/a" }));
    // Setting the folder that is already current keeps the listings, so "/a" comes from the cache.
    cache.setCurrent("/a/b");
    cache.listing("/a");
    EXPECT_EQ(loads.size(), 2);
    cache.setCurrent("/a/c");
    cache.listing("/a");
    EXPECT_EQ(loads, (QStringList { "/", "/a", "/a" }));
}

TEST(ColumnsCache, HiddenEntriesExceptTheWayOn)
{
    const QList<FileEntry> listing = named({ ".git", ".config", "src" });
    // The third argument is a path that stays although it is hidden: of the three entries only
    // ".git" drops out.
    const QList<FileEntry> shown = columnEntries(listing, false, QStringLiteral("/d/.config"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].name, QStringLiteral(".config"));
    EXPECT_EQ(columnEntries(listing, true, QString()).size(), 3);
}
