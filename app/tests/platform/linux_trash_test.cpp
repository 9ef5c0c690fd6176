// The Trash place over real Trash folders in a temporary home and a stand-in volume, with
// items left there in the freedesktop format as other programs leave them.
#include "core/app_error.h"
#include "core/path_bytes.h"
#include "platform/linux_trash.h"
#include "test_support.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::readFile;
using pellara::test::str;
using pellara::test::writeFile;

namespace {

// A home with its Trash and a volume with the user's .Trash-$uid.
struct TrashWorld {
    // Members are built in this order and each path uses the ones above it, so the order matters.
    // `dir` comes first and is therefore destroyed last, after `trash`.
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/casa");
    QString homeTrash = home + QStringLiteral("/.local/share/Trash");
    QString volume = dir.path() + QStringLiteral("/pendrive");
    QString volumeTrash = volume + QStringLiteral("/.Trash-") + QString::number(::getuid());
    // The second volume doesn't exist. The listing test expects no problems, so a volume without a
    // Trash must be passed over silently.
    LinuxTrash trash { homeTrash, [v = volume] { return QStringList { v, QStringLiteral("/nao/existe") }; } };

    // QTemporaryDir gives access to its owner alone; this adds read and search permission for the
    // group and others, so that a process under another account can get in.
    TrashWorld() { QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)); }

    // files/NAME and its record, with the path written as given (already encoded).
    void leave(const QString& trashFolder, const QString& name, const QByteArray& recordedPath,
        const QByteArray& content = "x", const QByteArray& date = "2024-03-05T14:07:09") const
    {
        writeFile(trashFolder + QStringLiteral("/files/") + name, content);
        writeFile(trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
            "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=" + date + "\n");
    }

    // Lists the Trash anew on each call, so it sees the current state. The item is returned as a
    // copy and can be kept after the real one has gone, as the second restore of `plan` needs.
    TrashedItem item(const QString& trashedName)
    {
        const TrashContents now = await(trash.contents());
        const auto it = std::find_if(now.items.cbegin(), now.items.cend(),
            [&](const TrashedItem& i) { return i.trashedName == trashedName; });
        // Throwing makes a missing item fail the test with its name instead of reading past the
        // end.
        if (it == now.items.cend())
            throw std::runtime_error("not in the Trash: " + trashedName.toStdString());
        return *it;
    }
};

} // namespace

TEST(LinuxTrash, ListsTheHomeAndTheVolumesTrashesAsRecorded)
{
    TrashWorld w;
    // Another program's record: absolute and percent-encoded, a name that is not UTF-8.
    w.leave(w.homeTrash, QStringLiteral("relatório.pdf"), "/home/ana/Documentos/relat%C3%B3rio.pdf", "12345");
    // The path holds the single byte E9, which isn't UTF-8, and the date is in the form without
    // hyphens.
    w.leave(w.homeTrash, QStringLiteral("placeholder"), "/home/ana/caf%E9.txt", "ok", "20040831T22:32:08");
    // The item is first written under an ASCII name, then renamed with raw bytes, because a
    // literal name with é would be encoded as UTF-8. The content and its record must both change,
    // or they would no longer belong together.
    for (const char* part : { "/files/", "/info/" }) {
        const QByteArray folder = QFile::encodeName(w.homeTrash) + part;
        // The second character tells the folders apart: `/info/` has an `i` there and takes the
        // suffix, `/files/` has an `f` and takes none.
        const QByteArray suffix = part[1] == 'i' ? ".trashinfo" : "";
        ASSERT_EQ(::rename(folder + "placeholder" + suffix, folder + "caf\xE9.txt" + suffix), 0);
    }
    // On the volume: relative to its top.
    w.leave(w.volumeTrash, QStringLiteral("praia.jpg"), "fotos/praia.jpg", "jpg");
    QDir().mkpath(w.volumeTrash + QStringLiteral("/files/projeto/src"));
    writeFile(w.volumeTrash + QStringLiteral("/files/projeto/src/a.c"), QByteArray(5000, 'c'));
    // The date can't be parsed on purpose: the item must still be listed, with an invalid
    // deletedAt.
    writeFile(w.volumeTrash + QStringLiteral("/info/projeto.trashinfo"), "[Trash Info]\nPath=projeto\nDeletionDate=x\n");

    const TrashContents contents = await(w.trash.contents());
    EXPECT_TRUE(contents.problems.isEmpty());
    ASSERT_EQ(contents.items.size(), 4);
    const TrashedItem pdf = w.item(QStringLiteral("relatório.pdf"));
    EXPECT_EQ(str(pdf.originalPath), "/home/ana/Documentos/relatório.pdf");
    EXPECT_EQ(str(pdf.name()), "relatório.pdf");
    EXPECT_EQ(str(pdf.originalFolder()), "/home/ana/Documentos");
    EXPECT_EQ(pdf.deletedAt, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The length of the content "12345".
    EXPECT_EQ(pdf.size, 5);
    EXPECT_FALSE(pdf.isDir);
    const FileEntry shown = pdf.entry();
    // The entry shows the original name, but its path leads to the file inside the Trash, where
    // the content now is.
    EXPECT_EQ(str(shown.name), "relatório.pdf");
    EXPECT_EQ(str(shown.path), str(w.homeTrash + QStringLiteral("/files/relatório.pdf")));
    EXPECT_EQ(shown.modified, pdf.deletedAt);

    // decodePath turns raw bytes into a text that encodePath can turn back, so a name that isn't
    // UTF-8 survives the round trip; `%E9` in the record comes back as the byte E9.
    const TrashedItem odd = w.item(decodePath("caf\xE9.txt"));
    EXPECT_EQ(encodePath(odd.originalPath), QByteArray("/home/ana/caf\xE9.txt"));
    EXPECT_EQ(odd.deletedAt, QDateTime(QDate(2004, 8, 31), QTime(22, 32, 8)));

    // A relative path in a volume's Trash counts from the volume's top, so `fotos/praia.jpg`
    // becomes a path under `pendrive`.
    EXPECT_EQ(str(w.item(QStringLiteral("praia.jpg")).originalPath), str(w.volume + QStringLiteral("/fotos/praia.jpg")));
    const TrashedItem folder = w.item(QStringLiteral("projeto"));
    EXPECT_TRUE(folder.isDir);
    // A lower bound: the file inside has 5000 bytes, and the folder's own size may or may not be
    // counted.
    EXPECT_GE(folder.size, 5000);
    EXPECT_FALSE(folder.deletedAt.isValid());
}

TEST(LinuxTrash, RestoresRemovesAndEmptiesWithoutFollowingLinks)
{
    TrashWorld w;
    const QString docs = w.home + QStringLiteral("/Documentos");
    // Takes the original name, so the restore of the trashed foto.jpg has to find another one and
    // leave this content alone.
    writeFile(docs + QStringLiteral("/foto.jpg"), "nova");
    w.leave(w.homeTrash, QStringLiteral("foto.jpg"), encodePath(docs + QStringLiteral("/foto.jpg")), "antiga");
    w.leave(w.volumeTrash, QStringLiteral("plano.md"), "2024/plano.md", "# plano");
    const QString outside = w.dir.path() + QStringLiteral("/fora");
    writeFile(outside + QStringLiteral("/tese.tex"), "não me apague");
    QDir().mkpath(w.homeTrash + QStringLiteral("/files"));
    // A trashed link to a folder outside. Erasing it must remove the link and not what it points
    // to.
    QFile::link(outside, w.homeTrash + QStringLiteral("/files/atalho"));
    writeFile(w.homeTrash + QStringLiteral("/info/atalho.trashinfo"), "[Trash Info]\nPath=/home/ana/atalho\n");

    // A taken name gives "stem 2 ext"; a missing folder is made again.
    EXPECT_EQ(str(await(w.trash.restore(w.item(QStringLiteral("foto.jpg"))))), str(docs + QStringLiteral("/foto 2.jpg")));
    EXPECT_EQ(readFile(docs + QStringLiteral("/foto 2.jpg")), "antiga");
    EXPECT_EQ(readFile(docs + QStringLiteral("/foto.jpg")), "nova");
    // Kept as a copy, to be restored a second time once it has left the Trash.
    const TrashedItem plan = w.item(QStringLiteral("plano.md"));
    EXPECT_EQ(str(await(w.trash.restore(plan))), str(w.volume + QStringLiteral("/2024/plano.md")));

    // Gone meanwhile (another program restored it): said in Portuguese.
    try {
        await(w.trash.restore(plan));
        // Reached only if the second restore didn't throw.
        ADD_FAILURE() << "restored twice";
    } catch (const AppError& e) {
        EXPECT_EQ(str(e.message()), "“plano.md” não está mais na Lixeira.");
    }

    await(w.trash.erase(w.item(QStringLiteral("atalho"))));
    // isSymLink() looks at the entry itself and not at its target, which still exists.
    EXPECT_FALSE(QFileInfo(w.homeTrash + QStringLiteral("/files/atalho")).isSymLink());
    EXPECT_EQ(readFile(outside + QStringLiteral("/tese.tex")), "não me apague");

    w.leave(w.homeTrash, QStringLiteral("a.txt"), "/x/a.txt");
    w.leave(w.volumeTrash, QStringLiteral("b.txt"), "b.txt");
    // One item in the home's Trash and one on the volume, so emptying has to cover both. The
    // checks below look at the records of one and the contents of the other.
    await(w.trash.empty());
    EXPECT_TRUE(await(w.trash.contents()).items.isEmpty());
    EXPECT_TRUE(QDir(w.homeTrash + QStringLiteral("/info")).isEmpty());
    EXPECT_TRUE(QDir(w.volumeTrash + QStringLiteral("/files")).isEmpty());
}

TEST(LinuxTrash, AnUnreadableTrashIsNamedAndTheOthersStillListed)
{
    // Permission bits don't stop root, so the body only proves something in an unprivileged
    // process. A true result ends the test here.
    if (pellara::test::rerunUnprivileged())
        return;
    TrashWorld w;
    w.leave(w.homeTrash, QStringLiteral("a.txt"), "/x/a.txt");
    w.leave(w.volumeTrash, QStringLiteral("b.txt"), "b.txt");
    QFile::setPermissions(w.volumeTrash + QStringLiteral("/info"), QFileDevice::Permissions());
    const TrashContents contents = await(w.trash.contents());
    // Put back before the assertions, since a failing ASSERT returns at once and the temporary
    // folder could then not be deleted.
    QFile::setPermissions(w.volumeTrash + QStringLiteral("/info"), QFileDevice::Permissions(0x7700));
    ASSERT_EQ(contents.items.size(), 1);
    EXPECT_EQ(str(contents.items.front().trashedName), "a.txt");
    ASSERT_EQ(contents.problems.size(), 1);
    EXPECT_EQ(str(contents.problems.front()),
        str(QStringLiteral("Não foi possível ler a Lixeira em “%1”: Permissão negada.").arg(w.volumeTrash)));
}

TEST(LinuxTrash, TheDefaultHomeTrashFollowsTheDataFolder)
{
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    // Points the data folder somewhere other than HOME's .local/share, so a Trash found there can
    // only come from this variable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/dados")));
    writeFile(dir.path() + QStringLiteral("/dados/Trash/files/n.txt"), "n");
    writeFile(dir.path() + QStringLiteral("/dados/Trash/info/n.txt.trashinfo"), "[Trash Info]\nPath=n.txt\n");
    const TrashContents contents = await(LinuxTrash().contents());
    // Restored before the assertions, which may leave the function early.
    qputenv("HOME", oldHome);
    // qgetenv gives a null array for an unset variable and a merely empty one for a variable set
    // to nothing, so isNull() tells which state to restore.
    oldData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", oldData);
    // The mounted volumes' Trashes may hold other items of this machine's.
    const auto it = std::find_if(contents.items.cbegin(), contents.items.cend(),
        [&](const TrashedItem& i) { return i.trashFolder == dir.path() + QStringLiteral("/dados/Trash"); });
    ASSERT_NE(it, contents.items.cend());
    // A relative path in the home's Trash counts from the folder that holds the Trash: `n.txt`
    // becomes `dados/n.txt`.
    EXPECT_EQ(str(it->originalPath), str(dir.path() + QStringLiteral("/dados/n.txt")));
}
