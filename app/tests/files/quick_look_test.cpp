/*
 * Checks how QuickLook keys, shares, remembers and evicts the bytes of icons and thumbnails, and
 * which items a preview steps through. A fake system records each request in `calls` as
 * "method:path" and keeps it open until the test answers or fails it. Many of the tests therefore
 * judge the caches by the calls: a request that adds none was joined to an open one or served from
 * memory. The caches are static and would outlast a test, so the fixture empties them before and
 * after each one.
 */
#include "fake_pictures_system.h"
#include "files/quick_look.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::FakePicturesSystem;

namespace {

// Size and modification time have fixed defaults because both are part of the thumbnail key: two
// entries made from the same path alone must get the same key.
FileEntry file(const QString& path, qint64 size = 10, qint64 mtimeMs = 1700000000000)
{
    FileEntry e;
    e.path = path;
    e.name = path.section(QLatin1Char('/'), -1);
    e.size = size;
    e.modified = QDateTime::fromMSecsSinceEpoch(mtimeMs);
    return e;
}

FileEntry folder(const QString& path)
{
    FileEntry e = file(path, 0);
    e.isDir = true;
    return e;
}

class QuickLookTest : public ::testing::Test {
protected:
    void SetUp() override { QuickLook::clearCaches(); }
    void TearDown() override { QuickLook::clearCaches(); }
    FakePicturesSystem system;
};

} // namespace

TEST_F(QuickLookTest, IconKeys)
{
    // A file's icon key is its last extension in lower case. Without an extension, with a leading
    // dot as the only dot, or for a folder, it is the whole path, so "App.app" does not share an
    // icon with other folders of that ending.
    const QList<std::pair<FileEntry, QString>> cases = {
        { file("/d/a.JPG"), ".jpg" },
        { file("/d/b.jpg"), ".jpg" },
        { file("/d/x.tar.gz"), ".gz" },
        { file("/d/.bashrc"), "/d/.bashrc" },
        { file("/d/Makefile"), "/d/Makefile" },
        { folder("/d/App.app"), "/d/App.app" },
    };
    for (const auto& [entry, key] : cases)
        EXPECT_EQ(QuickLook::iconKey(entry), key) << entry.name.toStdString();
    EXPECT_EQ(QuickLook::thumbnailKey(file("/d/a.png", 42, 1234567)), QStringLiteral("/d/a.png|1234567|42"));
}

TEST_F(QuickLookTest, FilesOfOneExtensionShareOneIconRequest)
{
    QFuture<QByteArray> first = QuickLook::icon(file("/d/a.JPG"));
    // Asked while the first is still open. Both have the key ".jpg", so this one waits for the
    // same answer, and the recorded request carries only the path of whichever file came first.
    QFuture<QByteArray> second = QuickLook::icon(file("/e/b.jpg"));
    EXPECT_EQ(system.calls, QStringList { "icon:/d/a.JPG" });
    system.answer("icon:/d/a.JPG", "PNG-jpg");
    EXPECT_EQ(await(first), QByteArray("PNG-jpg"));
    EXPECT_EQ(await(second), QByteArray("PNG-jpg"));

    // Folders and names without an extension are asked one by one.
    QuickLook::icon(folder("/d/f1"));
    QuickLook::icon(folder("/d/f2"));
    QuickLook::icon(file("/d/LICENSE"));
    EXPECT_EQ(system.calls, (QStringList { "icon:/d/a.JPG", "icon:/d/f1", "icon:/d/f2", "icon:/d/LICENSE" }));
}

TEST_F(QuickLookTest, AFailureIsRememberedAsEmpty)
{
    const FileEntry photo = file("/d/foto.png");
    QFuture<QByteArray> pending = QuickLook::thumbnail(photo);
    // A failed request ends as empty bytes, not as an exception, and the empty result stays in the
    // cache. The second thumbnail call below is answered from there without another request.
    system.fail("thumbnail:/d/foto.png");
    EXPECT_TRUE(await(pending).isEmpty());
    EXPECT_TRUE(await(QuickLook::thumbnail(photo)).isEmpty());
    EXPECT_EQ(system.calls, QStringList { "thumbnail:/d/foto.png" });
}

TEST_F(QuickLookTest, ATouchedFileGetsAFreshThumbnail)
{
    // Four requests make three keys, since the second repeats the first: time 1000 with size 10,
    // 2000 with 10, and 2000 with 11. The path alone never decides a hit.
    QuickLook::thumbnail(file("/d/foto.png", 10, 1000));
    QuickLook::thumbnail(file("/d/foto.png", 10, 1000));
    QuickLook::thumbnail(file("/d/foto.png", 10, 2000)); // new modification time
    QuickLook::thumbnail(file("/d/foto.png", 11, 2000)); // new size
    EXPECT_EQ(system.calls.size(), 3);
}

TEST_F(QuickLookTest, IconsAreEvictedFirstInFirstOut)
{
    // Fills the cache exactly to its limit with the extensions .e0, .e1 and so on. None of these
    // requests is answered, so open ones take up places too.
    for (int i = 0; i < QuickLook::iconCacheLimit; ++i)
        QuickLook::icon(file(QStringLiteral("/d/f.e%1").arg(i)));
    QuickLook::icon(file("/d/again.e0")); // a hit does not move it
    EXPECT_EQ(system.calls.size(), QuickLook::iconCacheLimit);
    // One key over the limit drops the oldest insertion, ".e0", although it was used a moment ago.
    QuickLook::icon(file("/d/new.novo"));
    const QStringList keys = QuickLook::iconKeys();
    EXPECT_EQ(keys.size(), QuickLook::iconCacheLimit);
    EXPECT_FALSE(keys.contains(".e0"));
    EXPECT_EQ(keys.first(), QStringLiteral(".e1"));
    EXPECT_EQ(keys.last(), QStringLiteral(".novo"));
    // An evicted key has to be asked for again, under the path of the new file.
    QuickLook::icon(file("/d/back.e0"));
    EXPECT_EQ(system.calls.last(), QStringLiteral("icon:/d/back.e0"));
}

TEST_F(QuickLookTest, ThumbnailsAreEvictedLeastRecentlyUsed)
{
    for (int i = 0; i < QuickLook::thumbnailCacheLimit; ++i)
        QuickLook::thumbnail(file(QStringLiteral("/d/%1.png").arg(i)));
    // Unlike with icons, a hit moves the key to the end, which leaves "/d/1.png" as the oldest and
    // the one to go when the next thumbnail arrives.
    QuickLook::thumbnail(file("/d/0.png")); // used again: now the newest
    QuickLook::thumbnail(file("/d/novo.png"));
    const QStringList keys = QuickLook::thumbnailKeys();
    EXPECT_EQ(keys.size(), QuickLook::thumbnailCacheLimit);
    EXPECT_TRUE(keys.contains(QuickLook::thumbnailKey(file("/d/0.png"))));
    EXPECT_FALSE(keys.contains(QuickLook::thumbnailKey(file("/d/1.png"))));
    EXPECT_EQ(keys.last(), QuickLook::thumbnailKey(file("/d/novo.png")));
    // One call for each file of the loop and one for "novo.png"; using "0.png" again cost none.
    EXPECT_EQ(system.calls.size(), QuickLook::thumbnailCacheLimit + 1);
}

TEST_F(QuickLookTest, ItemsFor)
{
    const QList<FileEntry> visible = { folder("/d/pasta"), file("/d/a.txt"), file("/d/b.png"), file("/d/c.pdf") };
    struct Case {
        QList<FileEntry> entries;
        QStringList paths;
        int index;
    };
    // One visible file opens all visible files, folders left out, at its own index: "b.png" is
    // second of three, so 1. Several entries, a single folder or a file that is not visible are
    // shown just as given, starting at 0.
    const QList<Case> cases = {
        { { file("/d/b.png") }, { "/d/a.txt", "/d/b.png", "/d/c.pdf" }, 1 },
        { { file("/d/c.pdf"), file("/d/a.txt"), folder("/d/pasta") }, { "/d/c.pdf", "/d/a.txt", "/d/pasta" }, 0 },
        { { folder("/d/pasta") }, { "/d/pasta" }, 0 },
        { { file("/outro/x.txt") }, { "/outro/x.txt" }, 0 },
        { {}, {}, 0 },
    };
    for (const Case& c : cases) {
        const auto [paths, index] = QuickLook::itemsFor(visible, c.entries);
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(index, c.index);
    }
    // preview hands the result of the same rule to the system: "c.pdf" is third once the folder is
    // left out, so its index is 2, not its row 3.
    await(QuickLook::preview(visible, { file("/d/c.pdf") }));
    EXPECT_EQ(system.previewPaths, (QStringList { "/d/a.txt", "/d/b.png", "/d/c.pdf" }));
    EXPECT_EQ(system.previewIndex, 2);
}

TEST_F(QuickLookTest, IsImage)
{
    for (const char* name :
        { "a.png", "B.JPG", "c.jpeg", "d.gif", "e.webp", "f.HEIC", "g.heif", "h.svg", "i.bmp", "j.tif", "k.tiff" })
        EXPECT_TRUE(QuickLook::isImage(file(QStringLiteral("/d/") + name))) << name;
    // Only a real last extension counts: "png" has no dot, and "a.png.txt" ends in another one.
    for (const char* name : { "a.pdf", "png", "a.png.txt", "a.jpgx", "a.psd" })
        EXPECT_FALSE(QuickLook::isImage(file(QStringLiteral("/d/") + name))) << name;
    EXPECT_FALSE(QuickLook::isImage(folder("/d/fotos.png")));
}
