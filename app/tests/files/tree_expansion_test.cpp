// The tree of tree mode: opening, closing what lies below, failed loads, hidden entries and
// refresh after a reload.
#include "core/async.h"
#include "files/tree_expansion.h"
#include "test_support.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Equal paths stand for the same tree item here: tests build an entry anew to open or query a
// folder that a load returned earlier.
FileEntry treeEntry(const QString& path, bool dir)
{
    FileEntry e;
    e.path = path;
    e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    e.isDir = dir;
    return e;
}

// Folders by path; a path missing from the map fails to load.
struct FakeDisk {
    QMap<QString, QList<FileEntry>> folders;
    // Notes each path asked for, in order, including those that fail.
    QStringList loads;
    TreeExpansion::Loader loader()
    {
        // The loader keeps a pointer to this disk, so it sees later changes to `folders`, and the
        // disk must outlive the tree that uses it.
        return [this](const QString& path) {
            loads << path;
            if (!folders.contains(path))
                return failedFuture<QList<FileEntry>>(AppError(QStringLiteral("sem permissão")));
            return readyFuture(QList<FileEntry>(folders.value(path)));
        };
    }
};

QStringList pathsIn(const QList<FileEntry>& entries)
{
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.path;
    return out;
}

class Tree : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.folders["/r/a"] = { treeEntry("/r/a/b", true), treeEntry("/r/a/.h", false), treeEntry("/r/a/f", false) };
        disk.folders["/r/a/b"] = { treeEntry("/r/a/b/c", false) };
        listing = { treeEntry("/r/a", true), treeEntry("/r/z", false) };
    }
    FakeDisk disk;
    int changes = 0;
    // Members are built in the order they are declared, so `disk` and `changes` must stand above
    // the tree that uses them.
    TreeExpansion tree { disk.loader(), [this] { ++changes; } };
    QList<FileEntry> listing;
};

} // namespace

TEST_F(Tree, OpensDepthFirstWithDepthsAndHiddenLeftOut)
{
    test::await(tree.toggle(listing[0]));
    test::await(tree.toggle(treeEntry("/r/a/b", true)));
    EXPECT_EQ(pathsIn(tree.flatten(listing, false)), (QStringList { "/r/a", "/r/a/b", "/r/a/b/c", "/r/a/f", "/r/z" }));
    // Depth counts the folders opened above an entry: "/r/a" is 0, "/r/a/b" is 1 and "/r/a/b/c" is
    // 2.
    EXPECT_EQ(tree.depthOf(treeEntry("/r/a/b/c", false)), 2);
    EXPECT_EQ(tree.depthOf(treeEntry("/r/a/f", false)), 1);
    EXPECT_EQ(tree.depthOf(listing[1]), 0);
    // The five entries above plus the hidden "/r/a/.h".
    EXPECT_EQ(pathsIn(tree.flatten(listing, true)).size(), 6);
    // Each opened folder reported one change.
    EXPECT_EQ(changes, 2);
}

TEST_F(Tree, ClosingClosesEverythingBelowAndReopensClosed)
{
    test::await(tree.toggle(listing[0]));
    test::await(tree.toggle(treeEntry("/r/a/b", true)));
    // Closing "/r/a" also forgets that "/r/a/b" was open, so opening it again shows "b" without
    // its child "c".
    test::await(tree.toggle(listing[0]));
    EXPECT_FALSE(tree.isOpen(listing[0]));
    EXPECT_FALSE(tree.isOpen(treeEntry("/r/a/b", true)));
    EXPECT_EQ(pathsIn(tree.flatten(listing, false)), (QStringList { "/r/a", "/r/z" }));
    test::await(tree.toggle(listing[0]));
    EXPECT_EQ(pathsIn(tree.flatten(listing, false)), (QStringList { "/r/a", "/r/a/b", "/r/a/f", "/r/z" }));
}

TEST_F(Tree, AFailedLoadShowsOpenAndEmpty)
{
    const FileEntry locked = treeEntry("/r/locked", true);
    test::await(tree.toggle(locked));
    EXPECT_TRUE(tree.isOpen(locked));
    // The failed folder adds no rows below itself, and the error does not reach the caller of
    // toggle.
    EXPECT_EQ(pathsIn(tree.flatten({ locked }, false)), QStringList { "/r/locked" });
    // Files do nothing.
    test::await(tree.toggle(listing[1]));
    EXPECT_FALSE(tree.isOpen(listing[1]));
    EXPECT_EQ(disk.loads, QStringList { "/r/locked" });
}

TEST_F(Tree, RefreshReloadsInOrderAndClosesWhatFails)
{
    // An empty folder loads without failing, unlike one missing from the map.
    disk.folders["/r/z2"] = {};
    test::await(tree.toggle(listing[0]));
    test::await(tree.toggle(treeEntry("/r/a/b", true)));
    test::await(tree.toggle(treeEntry("/r/z2", true)));
    // Clears the loads made while opening, so the list below holds only those of the refresh.
    disk.loads.clear();
    disk.folders["/r/a"].append(treeEntry("/r/a/new", false));
    disk.folders.remove("/r/a/b"); // vanished or lost its permission
    changes = 0;
    test::await(tree.refresh());
    // Every open folder is read again, a parent before its child. The failure of "/r/a/b" does not
    // stop "/r/z2" from being read.
    EXPECT_EQ(disk.loads, (QStringList { "/r/a", "/r/a/b", "/r/z2" }));
    // The whole refresh reports one change, not one for each folder.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tree.isOpen(listing[0]));
    EXPECT_FALSE(tree.isOpen(treeEntry("/r/a/b", true)));
    EXPECT_TRUE(pathsIn(tree.flatten(listing, false)).contains("/r/a/new"));
}
