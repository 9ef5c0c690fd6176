// The replacement script run in temporary folders, with a stand-in for the old process and a
// recording opener, over an install in a folder of its own and in a prefix it shares.
#include "platform/updater.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellara;
using pellara::test::makeInstallTree;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

// Where the install is and what else lives around it (paths below the test's folder).
struct Layout {
    // Printed with each failed expectation, since the tests loop over the layouts.
    const char* name;
    QString target;
    // Files that do not belong to the install and must keep their content, whether beside the
    // target or inside it.
    QStringList others;
    bool swappedWhole; // the folder holds nothing but the install
};

// The first layout has its other files outside the target, so the folder can be replaced as one.
// The other two have some inside it, which forces a replacement file by file. The shared prefix
// even has a stranger's file in a folder of the install, next to one that the update removes. Two
// tests pick layouts[1] by position, so the order matters.
const Layout layouts[] = {
    { "own folder", QStringLiteral("apps/Pellara Explorer"),
        { QStringLiteral("apps/outro/arquivo"), QStringLiteral(".local/share/Pellara Explorer/servers.json") }, true },
    { "shared prefix", QStringLiteral(".local"),
        { QStringLiteral(".local/bin/outro-programa"), QStringLiteral(".local/lib/libOutro.so"),
            QStringLiteral(".local/share/Pellara Explorer/servers.json"),
            QStringLiteral(".local/share/pellara-explorer/antigo/deixado.txt") },
        false },
    { "own folder holding something else", QStringLiteral("apps/Pellara Explorer"),
        { QStringLiteral("apps/Pellara Explorer/notas.txt") }, false },
};

// Uses lstat, so a link gives its own inode and not its target's; 0 means that the path cannot be
// read.
ino_t inodeOf(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Version 1.0.0 installed at the layout's target (with a file that 2.0.0 no longer has),
// the others' files around it, version 2.0.0 staged in a download folder, the old process
// running.
class Replacement {
public:
    // The order of these steps decides what each manifest holds, and the script has to tell the
    // install's files from the others by it.
    Replacement(const QString& root, const Layout& layout)
        : _root(root)
        , _layout(layout)
        , target(root + QLatin1Char('/') + layout.target)
        , work(root + QStringLiteral("/tmp/pellara-atualizacao-teste"))
        , fresh(work + QStringLiteral("/Pellara Explorer"))
    {
        // Written before makeInstallTree, whose manifest then lists it as part of 1.0.0.
        writeFile(target + QStringLiteral("/share/pellara-explorer/antigo/velho.txt"), "só a 1.0.0 tem");
        makeInstallTree(target, "1.0.0");
        // Written after the old manifest, so these files are on disk but not listed in it.
        for (const QString& other : layout.others)
            writeFile(root + QLatin1Char('/') + other, "canário");
        makeInstallTree(fresh, "2.0.0");
        writeFile(fresh + QStringLiteral("/share/pellara-explorer/novidade"), "nova");
        // The manifest from makeInstallTree was made before "novidade" existed, so it is written
        // again.
        test::writeManifest(fresh);
        // Kept in memory because the script removes the staged folder, and the tests compare the
        // installed manifest with it afterwards.
        freshManifest = readFile(fresh + QStringLiteral("/share/pellara-explorer/manifest"));
        Updater::prepareReplacement(fresh, target, QStringLiteral("2.0.0"));
        // Writes its arguments one per line to a temporary name and then renames it, so the file
        // the tests wait for appears only when complete.
        writeFile(_opener,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" + _opened.toUtf8() + "'\n", 0755);
        // Taken before the script runs; swappedWhole compares against it later.
        _inode = inodeOf(target);
        // Any process with a pid will do for the script to wait on; 600 seconds outlasts the waits
        // in these tests.
        _old.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        _old.waitForStarted();
    }
    ~Replacement()
    {
        // The old process goes first, since the script may still be waiting for it. Waiting for
        // the script as well keeps it from working in the temporary folder while the test deletes
        // that folder.
        _old.kill();
        _old.waitForFinished();
        _script.waitForFinished(30000);
    }

    void start(const QString& tries = QStringLiteral("120"), const QString& fakes = {})
    {
        // Puts the folder of fakes ahead in the script's PATH only, so a fake "mv" there is found
        // before the system's, while the test's own environment stays as it was.
        if (!fakes.isEmpty()) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), fakes + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            _script.setProcessEnvironment(env);
        }
        // With sh -c, the argument after the script becomes $0, so the pid is $1, followed by the
        // new folder, the target, the opener and the number of tries.
        _script.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), Updater::replacementScript(), QStringLiteral("atualizar"),
                QString::number(_old.processId()), fresh, target, _opener, tries });
        _script.waitForStarted();
    }
    // Ends the old process; the script's exit code.
    int finish()
    {
        // Waiting also reaps the child. Until then a killed process keeps its pid as a zombie, and
        // a check by pid could still find it.
        _old.kill();
        _old.waitForFinished();
        EXPECT_TRUE(_script.waitForFinished(30000));
        return _script.exitCode();
    }
    // For tests that must watch the script while the old process lives, which finish would end.
    QProcess& script() { return _script; }

    QByteArray installedHost() const { return readFile(target + QStringLiteral("/bin/Pellara_Explorer")); }
    // A folder put in by renaming brings another inode, while replacing files inside the folder
    // leaves its inode unchanged.
    bool swappedWhole() const { return inodeOf(target) != _inode; }
    // The others' files that are not as they were, joined (for the failure's message).
    std::string othersLost() const
    {
        QStringList lost;
        for (const QString& other : _layout.others)
            if (readFile(_root + QLatin1Char('/') + other) != QByteArray("canário"))
                lost << other;
        return lost.join(QStringLiteral(", ")).toStdString();
    }
    // What the swap names its copies, left anywhere, joined.
    std::string leftovers() const
    {
        // Searches the whole test folder, hidden entries included, because a target such as
        // ".local" is itself hidden and copies may lie beside the target.
        QStringList out;
        QDirIterator it(
            _root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".novo")) || path.endsWith(QLatin1String(".anterior")))
                out << path;
        }
        return out.join(QStringLiteral(", ")).toStdString();
    }
    // True only when the opener received exactly one argument, the path of the program at the
    // target. The wait allows the opener to write its file after the script has exited.
    bool waitOpened() const
    {
        return pellara::test::waitUntil([this] { return QFileInfo::exists(_opened); }, 10000)
            && readFile(_opened) == (target + QStringLiteral("/bin/Pellara_Explorer\n")).toUtf8();
    }
    // Looks once without waiting, so it says something only after the script has ended.
    bool opened() const { return QFileInfo::exists(_opened); }

private:
    // Must stay declared before _opened and _opener, whose initializers read it.
    QString _root;
    const Layout& _layout;

public:
    const QString target;
    // The download folder, which also contains the unpacked copy in fresh.
    const QString work;
    const QString fresh;
    QByteArray freshManifest;

private:
    QString _opened = _root + QStringLiteral("/aberto");
    QString _opener = _root + QStringLiteral("/opener");
    ino_t _inode = 0;
    QProcess _old;
    QProcess _script;
};

} // namespace

TEST(ReplacementScript, ReplacesTheInstallsFilesOnlyAndOpensIt)
{
    // A new root for each layout, so nothing carries over from one run to the next.
    for (const Layout& layout : layouts) {
        QTemporaryDir root;
        Replacement r(root.path(), layout);
        r.start();
        EXPECT_EQ(r.finish(), 0) << layout.name;
        EXPECT_EQ(r.installedHost(), QByteArray("host 2.0.0")) << layout.name;
        EXPECT_TRUE(QFileInfo(r.target + QStringLiteral("/bin/Pellara_Explorer")).isExecutable()) << layout.name;
        EXPECT_EQ(readFile(r.target + QStringLiteral("/share/pellara-explorer/novidade")), QByteArray("nova"))
            << layout.name;
        EXPECT_EQ(readFile(r.target + QStringLiteral("/share/pellara-explorer/manifest")), r.freshManifest)
            << layout.name;
        // What only the old version had is gone, and the folder it emptied with it.
        EXPECT_FALSE(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/antigo/velho.txt")))
            << layout.name;
        // The folder must survive only where a stranger's file remains in it, which is the shared
        // prefix; in the other two layouts removing velho.txt empties it.
        EXPECT_EQ(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/antigo")),
            layout.others.contains(QStringLiteral(".local/share/pellara-explorer/antigo/deixado.txt")))
            << layout.name;
        EXPECT_EQ(r.othersLost(), "") << layout.name;
        EXPECT_EQ(r.swappedWhole(), layout.swappedWhole) << layout.name;
        EXPECT_EQ(r.leftovers(), "") << layout.name;
        EXPECT_FALSE(QFileInfo::exists(r.work)) << layout.name; // the download and its unpacked copy
        EXPECT_TRUE(r.waitOpened()) << layout.name;
    }
}

TEST(ReplacementScript, AFailedCopyKeepsTheOldInstallAndStillOpensIt)
{
    // An empty path stands for removing the whole staged folder; otherwise only the named file
    // goes missing. With one combination skipped below, three layouts and two cases give five
    // runs.
    const struct {
        const char* what;
        QString missing; // below the fresh folder
    } cases[]
        = { { "nothing to copy", QString() }, { "a file that cannot be copied", QStringLiteral("/lib/libApp.so") } };
    for (const Layout& layout : layouts) {
        for (const auto& c : cases) {
            if (layout.swappedWhole && !c.missing.isEmpty())
                continue; // a whole folder is copied as it is (the tree was checked before)
            QTemporaryDir root;
            Replacement r(root.path(), layout);
            if (c.missing.isEmpty())
                QDir(r.fresh).removeRecursively();
            else
                QFile::remove(r.fresh + c.missing);
            r.start();
            // Zero although nothing was updated: the script still gets to open the old version,
            // which waitOpened confirms.
            EXPECT_EQ(r.finish(), 0) << layout.name << ", " << c.what;
            EXPECT_EQ(r.installedHost(), QByteArray("host 1.0.0")) << layout.name << ", " << c.what;
            EXPECT_EQ(readFile(r.target + QStringLiteral("/lib/libApp.so")), QByteArray("app 1.0.0"))
                << layout.name << ", " << c.what;
            EXPECT_TRUE(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/antigo/velho.txt")))
                << layout.name << ", " << c.what;
            // This file exists only in 2.0.0, so its absence shows that no part of the new version
            // was left behind.
            EXPECT_FALSE(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/novidade")))
                << layout.name << ", " << c.what;
            EXPECT_EQ(r.othersLost(), "") << layout.name << ", " << c.what;
            EXPECT_EQ(r.leftovers(), "") << layout.name << ", " << c.what;
            EXPECT_TRUE(r.waitOpened()) << layout.name << ", " << c.what;
        }
    }
}

TEST(ReplacementScript, AFailedSwapPutsBackWhatWasThere)
{
    for (const Layout& layout : layouts) {
        QTemporaryDir root;
        Replacement r(root.path(), layout);
        // A mv that refuses to put a new copy in place: the folder's, or a file's after the
        // two in bin/ went in.
        const QString fakes = root.filePath(QStringLiteral("fakes"));
        // An argument ending in ".novo" makes the call fail unless it lies below a bin folder. So
        // bin/Pellara_Explorer.novo passes and lib/libApp.so.novo exits with 1, while moves of
        // ".anterior" copies still work for the way back. The real mv is called by its full path,
        // as the bare name would find this fake again.
        writeFile(fakes + QStringLiteral("/mv"),
            "#!/bin/sh\nfor a; do case \"$a\" in */bin/*.novo) ;; *.novo) exit 1;; esac; done\nexec /bin/mv \"$@\"\n",
            0755);
        r.start(QStringLiteral("120"), fakes);
        EXPECT_EQ(r.finish(), 0) << layout.name;
        EXPECT_EQ(r.installedHost(), QByteArray("host 1.0.0")) << layout.name;
        // Where files are swapped one by one, this one was already replaced when the failure came,
        // so the old content shows that finished steps are undone too.
        EXPECT_EQ(readFile(r.target + QStringLiteral("/bin/pellara_explorer_engine")), QByteArray("engine 1.0.0"))
            << layout.name;
        EXPECT_EQ(readFile(r.target + QStringLiteral("/lib/libApp.so")), QByteArray("app 1.0.0")) << layout.name;
        EXPECT_TRUE(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/antigo/velho.txt")))
            << layout.name;
        EXPECT_FALSE(QFileInfo::exists(r.target + QStringLiteral("/share/pellara-explorer/novidade"))) << layout.name;
        EXPECT_EQ(r.othersLost(), "") << layout.name;
        EXPECT_EQ(r.leftovers(), "") << layout.name;
        EXPECT_TRUE(r.waitOpened()) << layout.name;
    }
}

TEST(ReplacementScript, AProcessThatNeverEndsChangesNothing)
{
    QTemporaryDir root;
    Replacement r(root.path(), layouts[1]);
    // Two tries instead of 120, so the script soon gives up on a process that is still running.
    r.start(QStringLiteral("2"));
    // Waits on the script directly, because finish would end the old process and let the update go
    // ahead.
    EXPECT_TRUE(r.script().waitForFinished(30000));
    // Unlike a failed copy or swap, giving up is reported by a non-zero code, and the opener is
    // not called.
    EXPECT_EQ(r.script().exitCode(), 1);
    EXPECT_EQ(r.installedHost(), QByteArray("host 1.0.0"));
    EXPECT_EQ(r.othersLost(), "");
    EXPECT_EQ(r.leftovers(), "");
    EXPECT_FALSE(r.opened());
}

TEST(ReplacementScript, ItsFolderIsKeptFromTheCleanerOfANewStart)
{
    QTemporaryDir root;
    Replacement r(root.path(), layouts[1]);
    r.start();
    // The script holds its folder's lock from its start.
    ASSERT_TRUE(test::waitUntil([&] {
        // This open is separate from the script's, so the two locks conflict even though they are
        // on the same file. With LOCK_NB a held lock fails at once instead of blocking, and a file
        // that is not there yet counts as not held.
        const int fd = ::open(QFile::encodeName(r.work + QStringLiteral("/.em-uso")).constData(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // Closing gives the lock back if the probe took it, so a later attempt can still see the
        // script take it.
        if (fd >= 0)
            ::close(fd);
        return held;
    }));
    // Runs while the script still waits for the old process, so the staged copy is needed and must
    // not be removed.
    Updater::clearLeftoversIn(root.filePath(QStringLiteral("tmp")));
    EXPECT_TRUE(QFileInfo::exists(r.fresh + QStringLiteral("/lib/libApp.so")));
    EXPECT_EQ(r.finish(), 0);
    EXPECT_EQ(r.installedHost(), QByteArray("host 2.0.0"));
    // The lock only holds off the cleaner; the script itself removes the folder when it is done.
    EXPECT_FALSE(QFileInfo::exists(r.work));
}
