// Trash, move and copy through the files channel on temporary folders.
#include "core/path_bytes.h"
#include "host_test_support.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "services/files_channel.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using host::test::Answer;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

// Runs file operations through the files channel and then looks at the disk itself, because an
// answer of success alone does not show which file was touched. Each test works in a temporary
// folder under HOME, while trashed items land under XDG_DATA_HOME, which all tests share. Trees
// with a relative link show whether links survive an operation, and the byte-exact helpers reach
// names that Qt's own file classes cannot express.
Answer files(const QString& method, const QVariantMap& arguments)
{
    return host::test::call(pellara::channels::files, method, arguments);
}

// Read from the environment at each call, not stored, because one test changes the variable for a
// while.
QString dataHome()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME"));
}

class HostFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        pellara::MethodChannel(pellara::channels::files, pellara::MethodChannel::End::host)
            .setMethodCallHandler(host::filesHandler());
    }
    // Inside HOME, so on the file system of the home Trash.
    QTemporaryDir dir { QFile::decodeName(qgetenv("HOME")) + "/work-XXXXXX" };
};

// A small tree: f.txt, sub/g.txt and a relative link sub/link → ../f.txt.
void makeTree(const QString& root)
{
    writeFile(root + "/f.txt", "um");
    writeFile(root + "/sub/g.txt", "dois");
    // The link comes after sub/g.txt because symlink() does not make folders: sub has to exist by
    // now.
    ASSERT_EQ(::symlink("../f.txt", QFile::encodeName(root + "/sub/link").constData()), 0);
}

void expectTree(const QString& root)
{
    EXPECT_EQ(readFile(root + "/f.txt"), "um");
    EXPECT_EQ(readFile(root + "/sub/g.txt"), "dois");
    const QFileInfo link(root + "/sub/link");
    EXPECT_TRUE(link.isSymLink());
    // Qt answers with the absolute path the link leads to, so this shows that it resolves inside
    // the same tree. The stored text is checked separately below.
    EXPECT_EQ(QFile::symLinkTarget(root + "/sub/link"), QFileInfo(root + "/f.txt").absoluteFilePath());
    char target[64] = {};
    // readlink() does not end the text with a zero. The buffer starts zeroed and its last byte is
    // kept out of reach, so the result is always a valid string.
    ASSERT_GT(::readlink(QFile::encodeName(root + "/sub/link").constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../f.txt"); // the link itself, not a copy of what it points to
}

// Files named by their exact bytes, the way App names them (U+DCxx for bytes not UTF-8).
void writeBytes(const QString& path, const QByteArray& data)
{
    // O_EXCL makes this fail when the name is taken. That would also reveal a file system, or a
    // conversion, that treats the odd name and its look-alike as one.
    const int fd = ::open(pellara::encodePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << pellara::encodePath(path).toStdString();
    ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
    ::close(fd);
}

QByteArray readBytes(const QString& path)
{
    const int fd = ::open(pellara::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    // A marker instead of empty bytes, so that a file that is gone differs from one that is empty.
    if (fd < 0)
        return "<missing>";
    // One read of at most 256 bytes is enough for the few bytes these tests write.
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return QByteArray(buffer, n > 0 ? n : 0);
}

} // namespace

// Each odd name sits beside a look-alike; every operation must reach the odd one only.
TEST_F(HostFiles, OddNamesHitTheirOwnFileAndNeverTheLookAlike)
{
    // The first two cases are mirror images: the byte 0xFF beside a real U+FFFD, and the other way
    // round. An operation that mixes them up in either direction is caught.
    struct Case {
        const char* what;
        QByteArray name; // exact bytes
        QByteArray lookAlike;
    } cases[] = {
        { "invalid byte", "name-\xff.txt", "name-\xef\xbf\xbd.txt" },
        { "U+FFFD itself", "name-\xef\xbf\xbd.txt", "name-\xff.txt" },
        { "lone continuation", "a\x80-b", "a\xef\xbf\xbd-b" },
        { "line feed", "linha\nnova", "linha nova" },
        { "leading dash", "-rf", "rf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work { QFile::decodeName(qgetenv("HOME")) + "/odd-XXXXXX" };
        QDir(work.path()).mkdir("to");
        const QString name = pellara::decodePath(c.name);
        const QString odd = work.filePath(name);
        const QString alike = work.filePath(pellara::decodePath(c.lookAlike));
        // Puts both files back as new. Both are unlinked first because writeBytes refuses an
        // existing name; a file already missing is fine, so the results of unlink are ignored.
        const auto reset = [&] {
            ::unlink(pellara::encodePath(odd).constData());
            ::unlink(pellara::encodePath(alike).constData());
            writeBytes(odd, "odd");
            writeBytes(alike, "alike");
        };
        // The look-alike is checked after every operation, since hitting the wrong file can still
        // be answered as a success.
        const auto expect = [&](const Answer& a, const char* op) {
            EXPECT_EQ(a.kind, Answer::value) << op << ": " << a.message.toStdString();
            EXPECT_EQ(readBytes(alike), "alike") << op;
        };
        reset();
        const QString copied = work.filePath("to/" + name);
        expect(files("copy", { { "from", odd }, { "to", copied } }), "copy");
        EXPECT_EQ(readBytes(copied), "odd");
        ::unlink(pellara::encodePath(copied).constData());

        // The copy was unlinked just before because a move onto an existing item is an error. The
        // source is still there, as copying does not consume it.
        expect(files("move", { { "from", odd }, { "to", copied } }), "move");
        EXPECT_EQ(readBytes(copied), "odd");
        EXPECT_EQ(readBytes(odd), "<missing>");

        reset();
        // In the same folder, so this move only changes the name.
        const QString renamed = work.filePath(name + ".novo");
        expect(files("move", { { "from", odd }, { "to", renamed } }), "rename");
        EXPECT_EQ(readBytes(renamed), "odd");

        reset();
        const Answer trashed = files("trash", { { "path", odd } });
        expect(trashed, "trash");
        EXPECT_EQ(readBytes(odd), "<missing>");
        const QString inTrash = trashed.result.toString();
        EXPECT_EQ(readBytes(inTrash), "odd");
        // The name inside the Trash must keep the exact bytes. This holds only while the Trash has
        // no item of that name, and the untrash below clears it again for later cases.
        EXPECT_EQ(pellara::encodePath(QFileInfo(inTrash).fileName()), c.name);
        expect(files("untrash", { { "from", inTrash }, { "to", odd } }), "untrash");
        EXPECT_EQ(readBytes(odd), "odd");
        EXPECT_EQ(readBytes(inTrash), "<missing>");
        std::filesystem::remove_all(pellara::encodePath(work.path()).toStdString()); // Qt cannot name them
    }
}

TEST_F(HostFiles, TrashAnswersThePathInsideTheTrashAndWritesItsInfo)
{
    const QString item = dir.filePath("relatório.txt");
    writeFile(item, "conteúdo");
    const Answer answer = files("trash", { { "path", item } });
    ASSERT_EQ(answer.kind, Answer::value) << answer.message.toStdString();
    const QString inTrash = answer.result.toString();
    EXPECT_EQ(QFileInfo(inTrash).absolutePath(), dataHome() + "/Trash/files");
    EXPECT_EQ(readFile(inTrash), "conteúdo");
    EXPECT_FALSE(QFileInfo::exists(item));
    // The record is named after the item's name inside the Trash, which need not be the original
    // one.
    const QString info = dataHome() + "/Trash/info/" + QFileInfo(inTrash).fileName() + ".trashinfo";
    const QByteArray record = readFile(info);
    EXPECT_TRUE(record.startsWith("[Trash Info]")) << record.toStdString();
    EXPECT_TRUE(record.contains("Path=")) << record.toStdString();
    EXPECT_TRUE(record.contains("DeletionDate=")) << record.toStdString();

    // Undo: back in place, and the Trash forgets it.
    const Answer back = files("untrash", { { "from", inTrash }, { "to", item } });
    ASSERT_EQ(back.kind, Answer::value) << back.message.toStdString();
    EXPECT_EQ(readFile(item), "conteúdo");
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    // A record left behind would describe an item that is no longer in the Trash.
    EXPECT_FALSE(QFileInfo::exists(info));
}

TEST_F(HostFiles, TrashWorksOnAHomeWithoutItsDataFolder)
{
    // A fresh account: no ~/.local/share yet. The Trash is made with its parents, private.
    const QString fresh = dir.filePath("sem-dados/.local/share");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Changes the variable for the whole process, so the handler called below sees the new place.
    qputenv("XDG_DATA_HOME", QFile::encodeName(fresh));
    const QString item = dir.filePath("nota.txt");
    writeFile(item, "x");
    const Answer answer = files("trash", { { "path", item } });
    // Restored before the first assertion that can leave the test, so a failure here does not move
    // the Trash for other tests.
    qputenv("XDG_DATA_HOME", saved);
    ASSERT_EQ(answer.kind, Answer::value) << answer.message.toStdString();
    EXPECT_EQ(QFileInfo(answer.result.toString()).absolutePath(), fresh + "/Trash/files");
    // Qt keeps permissions as hex digits for owner, user, group and others, so 0x0077 covers group
    // and others. A folder of mode 0700 gives 0x7700 and passes; 0755 gives 0x7755 and leaves
    // 0x0055.
    EXPECT_EQ(QFile::permissions(fresh + "/Trash") & 0x0077, 0) << "the Trash folder is the user's alone";
    EXPECT_FALSE(QFileInfo::exists(item));
}

// A link to a folder is trashed, restored and copied as the link itself; its folder is never touched.
TEST_F(HostFiles, ALinkToAFolderIsMovedAndCopiedAsALink)
{
    makeTree(dir.filePath("alvo"));
    const QString link = dir.filePath("atalho");
    // The target is relative, so it resolves only from this folder. The copy is made beside the
    // link and therefore leads to the same place.
    ASSERT_EQ(::symlink("alvo", QFile::encodeName(link).constData()), 0);

    const Answer copy = files("copy", { { "from", link }, { "to", dir.filePath("copia") } });
    ASSERT_EQ(copy.kind, Answer::value) << copy.message.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("copia")).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath("copia")), dir.filePath("alvo"));

    const Answer trashed = files("trash", { { "path", link } });
    ASSERT_EQ(trashed.kind, Answer::value) << trashed.message.toStdString();
    const QString inTrash = trashed.result.toString();
    // From inside the Trash the relative target leads nowhere. isSymLink() looks at the link
    // itself and works even so.
    EXPECT_TRUE(QFileInfo(inTrash).isSymLink());
    // Not exists(), which follows a link and would report on its target instead.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    expectTree(dir.filePath("alvo"));

    const Answer back = files("untrash", { { "from", inTrash }, { "to", link } });
    ASSERT_EQ(back.kind, Answer::value) << back.message.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    expectTree(dir.filePath("alvo"));
}

TEST_F(HostFiles, TrashOfAMissingPathIsAFileOpError)
{
    const Answer answer = files("trash", { { "path", dir.filePath("nada") } });
    EXPECT_EQ(answer.kind, Answer::error);
    EXPECT_EQ(answer.code, QStringLiteral("file_op"));
    // The message must name the item and the Trash, as it is the text the user gets.
    EXPECT_TRUE(answer.message.contains(QStringLiteral("nada"))) << answer.message.toStdString();
    EXPECT_TRUE(answer.message.contains(QStringLiteral("Lixeira"))) << answer.message.toStdString();
}

TEST_F(HostFiles, CopyOfAFolderKeepsLinksAsLinks)
{
    makeTree(dir.filePath("src"));
    const Answer answer = files("copy", { { "from", dir.filePath("src") }, { "to", dir.filePath("dst") } });
    ASSERT_EQ(answer.kind, Answer::value) << answer.message.toStdString();
    expectTree(dir.filePath("dst"));
    // The source is compared too, since a copy must leave it whole.
    expectTree(dir.filePath("src"));
}

TEST_F(HostFiles, MoveAcrossFileSystems)
{
    struct stat shm {
    }, tmp {};
    // Different device numbers mean different file systems. There rename() cannot work, so the
    // move has to copy the tree and then remove the source; on a single file system this path
    // would not be tested.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(dir.path()).constData(), &tmp) != 0
        || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    QTemporaryDir other(QStringLiteral("/dev/shm/pellara-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    makeTree(other.filePath("src"));
    const Answer answer = files("move", { { "from", other.filePath("src") }, { "to", dir.filePath("moved") } });
    ASSERT_EQ(answer.kind, Answer::value) << answer.message.toStdString();
    expectTree(dir.filePath("moved"));
    // The source may go only once the whole tree has arrived, so both ends are checked.
    EXPECT_FALSE(QFileInfo::exists(other.filePath("src")));

    // And a single file back the other way.
    ASSERT_EQ(files("move", { { "from", dir.filePath("moved/f.txt") }, { "to", other.filePath("f.txt") } }).kind,
        Answer::value);
    EXPECT_EQ(readFile(other.filePath("f.txt")), "um");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("moved/f.txt")));
}

TEST_F(HostFiles, NeverReplacesAnExistingItem)
{
    struct Case {
        const char* method;
        bool sourceIsFolder;
        bool targetIsFolder;
    };
    // Files and folders are mixed because they fail in different ways: a plain rename() silently
    // replaces an existing file, while a folder copied onto another could merge with it.
    const Case cases[] = { { "copy", false, false }, { "copy", true, true }, { "copy", true, false },
        { "move", false, false }, { "move", true, true }, { "move", false, true } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + std::to_string(n));
        const QString from = dir.filePath(QStringLiteral("from%1").arg(n));
        // The number goes up only here, after both names were built, so the first case uses from0
        // and to0.
        const QString to = dir.filePath(QStringLiteral("to%1").arg(n++));
        writeFile(c.sourceIsFolder ? from + "/inside" : from, "origem");
        writeFile(c.targetIsFolder ? to + "/inside" : to, "destino");
        const Answer answer = files(c.method, { { "from", from }, { "to", to } });
        EXPECT_EQ(answer.kind, Answer::error);
        EXPECT_EQ(answer.code, QStringLiteral("file_op"));
        // A refusal must leave both sides as they were: the source not removed, the target not
        // overwritten.
        EXPECT_EQ(readFile(c.sourceIsFolder ? from + "/inside" : from), "origem");
        EXPECT_EQ(readFile(c.targetIsFolder ? to + "/inside" : to), "destino");
    }
}

TEST_F(HostFiles, CopyIntoItselfFailsAndLeavesNothing)
{
    makeTree(dir.filePath("src"));
    // The target lies inside the source, so a copy that simply walked the tree would meet its own
    // output and go on without end.
    const Answer answer = files("copy", { { "from", dir.filePath("src") }, { "to", dir.filePath("src/sub/again") } });
    EXPECT_EQ(answer.code, QStringLiteral("file_op"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("src/sub/again")));
}

TEST_F(HostFiles, AFailedCopyRemovesWhatItMade)
{
    // Root may read a file whatever its mode, so the copy would not fail. When the helper returns
    // true, this process has nothing more to check.
    if (pellara::test::rerunUnprivileged())
        return;
    makeTree(dir.filePath("src"));
    const QString unreadable = dir.filePath("src/sub/secret");
    writeFile(unreadable, "x", 0000);
    // Confirms the precondition: if the file could be read, the copy would succeed and the test
    // would prove nothing.
    ASSERT_NE(::access(QFile::encodeName(unreadable).constData(), R_OK), 0);
    const Answer answer = files("copy", { { "from", dir.filePath("src") }, { "to", dir.filePath("dst") } });
    EXPECT_EQ(answer.code, QStringLiteral("file_op"));
    // The readable files may already have been copied when "secret" fails, so the half-made folder
    // has to be taken away again.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("dst")));
}
