// The Trash folders as other programs leave them: records written by hand in the
// freedesktop format, listed, restored, removed and emptied, and nothing followed through a
// link.
#include "common/file_tree.h"
#include "common/trash.h"
#include "common/trash_can.h"
#include "common/unique_fd.h"
#include "unprivileged.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using common::TrashedKind;
using common::TrashFolder;

// A temporary folder that lives as long as the object. An empty `path` means that none could be
// made.
struct Scratch {
    std::string path;
    explicit Scratch(const char* base = "/tmp")
    {
        // mkdtemp writes the final name over the six X's in place, so the pattern has to be a
        // writable string and holds the real path afterwards.
        std::string pattern = std::string(base) + "/trash_can_test_XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : "";
        ::chmod(path.c_str(), 0755); // reachable by the unprivileged rerun
    }
    ~Scratch()
    {
        // Nothing was created, so there is nothing to clean up.
        if (path.empty())
            return;
        // Give back the bits a case took away, so the folder can go.
        std::error_code ignored;
        // A folder is visited before the iterator goes down into it, so the chmod comes in time
        // for one that could not be read (mode 0111). Links are left out because both is_directory
        // and chmod follow them: a link to a folder elsewhere would have its target's mode
        // changed.
        for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0755);
        // remove_all deletes links as links, and with the error code given a failed removal does
        // not throw out of the destructor.
        fs::remove_all(path, ignored);
    }
};

// Makes the missing parents too, so writing one item also brings files/ or info/ into being. An
// existing file is overwritten.
void putFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// The marker for an absent file keeps it apart from an empty one, which gives "".
std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return "<missing>";
    std::stringstream s;
    // For an empty file this sets the fail bit of `s`, which does no harm: str() still returns the
    // empty text.
    s << in.rdbuf();
    return s.str();
}

// Uses lstat, so a link counts by itself, even when its target is gone.
bool present(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// What another program leaves for an item it trashed: files/NAME and info/NAME.trashinfo.
void trashByHand(const std::string& trash, const std::string& name, const std::string& recordedPath,
    const std::string& content = "x")
{
    // `recordedPath` goes into the record as given: the caller does the percent-encoding, and can
    // leave it out to write a malformed record.
    putFile(trash + "/files/" + name, content);
    putFile(trash + "/info/" + name + ".trashinfo",
        "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=2024-03-05T14:07:09\n");
}

// Lists the Trash and indexes the entries by their name in files/. Listing is not a pure read: it
// also brings directorysizes up to date, which several cases count on. A listing error fails the
// test but does not stop it.
std::map<std::string, common::TrashedEntry> byName(const TrashFolder& trash)
{
    const common::TrashListing listing = common::listTrash(trash);
    EXPECT_EQ(listing.error, 0);
    std::map<std::string, common::TrashedEntry> entries;
    for (const auto& entry : listing.entries)
        entries[entry.name] = entry;
    return entries;
}

// Whole seconds, the precision directorysizes keeps. A missing file gives 0, since the structure
// starts zeroed.
long long mtimeOf(const std::string& path)
{
    struct stat st { };
    ::lstat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}

// A home Trash with its surroundings, all inside one scratch folder. `dir` has to stay the first
// member: the others are built from its path, and members are initialised in the order they are
// declared. These are names only; no folder below `dir` exists until a case makes it.
struct Home {
    Scratch dir;
    std::string trash = dir.path + "/data/Trash";
    // The second value is the Trash's top, the folder a relative Path starts from:
    // "Documentos/notas.txt" stands for data/Documentos/notas.txt, not for a file in `docs`.
    TrashFolder folder { trash, dir.path + "/data" };
    std::string docs = dir.path + "/Documentos";
    std::string outside = dir.path + "/fora";
};

} // namespace

TEST(TrashRecords, ParsedAsTheFormatWritesThem)
{
    // A `path` of nullopt means that the parser has to refuse the text as a whole.
    struct Case {
        const char* text;
        std::optional<std::string> path;
        const char* date;
    };
    // The accepted texts show that comments, CRLF line ends and either order of the keys are fine,
    // that "+" stays a plus instead of becoming a space, that the date comes back as written, and
    // that the first of two Path lines wins. The refused ones lack the [Trash Info] group or the
    // Path, or have an escape that is cut short ("%2") or not hexadecimal ("%zz").
    const Case cases[] = {
        { "[Trash Info]\nPath=/home/ana/relat%C3%B3rio%20final.pdf\nDeletionDate=2024-03-05T14:07:09\n",
            "/home/ana/relatório final.pdf", "2024-03-05T14:07:09" },
        { "# a comment\r\n[Trash Info]\r\nDeletionDate=20040831T22:32:08\r\nPath=fotos/a+b.jpg\r\n", "fotos/a+b.jpg",
            "20040831T22:32:08" },
        { "[Trash Info]\nPath=/a\nPath=/b\n", "/a", "" },
        { "[Other]\nPath=/a\n", std::nullopt, "" },
        { "Path=/a\n", std::nullopt, "" },
        { "[Trash Info]\nDeletionDate=2024-01-01T00:00:00\n", std::nullopt, "" },
        { "[Trash Info]\nPath=/bad%2\n", std::nullopt, "" },
        { "[Trash Info]\nPath=/bad%zz\n", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        const auto info = common::parseTrashInfo(c.text);
        // Has to be an ASSERT: past it, `info` and `c.path` are both set or both empty, so the
        // check of `info` below also covers reading *c.path.
        ASSERT_EQ(info.has_value(), c.path.has_value()) << c.text;
        if (info) {
            EXPECT_EQ(info->path, *c.path) << c.text;
            EXPECT_EQ(info->deletionDate, c.date) << c.text;
        }
    }
    // Bytes that are not UTF-8 come back as they were.
    EXPECT_EQ(common::percentDecode("/x%FF%00y"), std::string("/x\xFF", 3) + std::string(1, '\0') + "y");
}

// The number goes before the last extension of a file and at the very end of anything else. A
// folder's dot starts no extension ("fotos.2024 2"), nor does the leading dot of ".profile", and
// only the last part of "a.tar.gz" counts as one.
TEST(TrashRecords, NumberedNamesFollowTheExplorersRule)
{
    EXPECT_EQ(common::numberedName("foto.jpg", false, 2), "foto 2.jpg");
    EXPECT_EQ(common::numberedName("relatório.pdf", false, 3), "relatório 3.pdf");
    EXPECT_EQ(common::numberedName("fotos.2024", true, 2), "fotos.2024 2");
    EXPECT_EQ(common::numberedName(".profile", false, 2), ".profile 2");
    EXPECT_EQ(common::numberedName("Makefile", false, 2), "Makefile 2");
    EXPECT_EQ(common::numberedName("a.tar.gz", false, 2), "a.tar 2.gz");
}

TEST(TrashFolders, HomeAndTheVolumesTrashesThatPassTheChecks)
{
    Scratch dir;
    const std::string uid = std::to_string(::getuid());
    const std::string home = dir.path + "/data/Trash";
    fs::create_directories(home);
    // A volume whose admin made a sticky .Trash, with the user's folder in it, and a
    // .Trash-$uid beside it.
    const std::string good = dir.path + "/usb";
    // create_directories cannot set the sticky bit, so the mode is given by a chmod afterwards.
    fs::create_directories(good + "/.Trash/" + uid);
    ::chmod((good + "/.Trash").c_str(), 01777);
    fs::create_directories(good + "/.Trash-" + uid);
    // .Trash without the sticky bit: not used, but its .Trash-$uid is.
    const std::string loose = dir.path + "/loose";
    fs::create_directories(loose + "/.Trash/" + uid);
    ::chmod((loose + "/.Trash").c_str(), 0777);
    fs::create_directories(loose + "/.Trash-" + uid);
    // .Trash as a link to a sticky folder elsewhere, and .Trash-$uid as a link: neither used.
    const std::string linked = dir.path + "/linked";
    fs::create_directories(linked);
    fs::create_directories(dir.path + "/elsewhere/" + uid);
    ::chmod((dir.path + "/elsewhere").c_str(), 01777);
    // Both links lead to folders that would do if they were real ones: a sticky folder with the
    // user's own in it, and the home Trash. Being links is thus the only ground for leaving them
    // out.
    fs::create_symlink(dir.path + "/elsewhere", linked + "/.Trash");
    fs::create_symlink(home, linked + "/.Trash-" + uid);
    // Nothing at all.
    const std::string bare = dir.path + "/bare";
    fs::create_directories(bare);

    // `good` is given twice and has to show up once.
    const auto found = common::trashFolders(home, { good, loose, linked, bare, good }, ::getuid());
    // Order counts: the home Trash first, then the volumes as given, with .Trash/$uid before
    // .Trash-$uid. The top of a volume's Trash is the volume itself, also for the one nested in
    // .Trash.
    const std::vector<TrashFolder> expected {
        { home, dir.path + "/data" },
        { good + "/.Trash/" + uid, good },
        { good + "/.Trash-" + uid, good },
        { loose + "/.Trash-" + uid, loose },
    };
    EXPECT_EQ(found, expected);
}

TEST(TrashListing, ItemsTrashedByAnotherProgramShowWithTheirRecords)
{
    Home h;
    // An absolute, percent-encoded record and a relative one (from the Trash's top).
    trashByHand(h.trash, "relatório final.pdf", "%2Fhome%2Fana%2Frelat%C3%B3rio%20final.pdf", "12345");
    trashByHand(h.trash, "notas.txt", "Documentos/notas.txt", "abc");
    fs::create_directories(h.trash + "/files/projeto/src");
    putFile(h.trash + "/files/projeto/src/main.c", std::string(10000, 'c'));
    putFile(h.trash + "/info/projeto.trashinfo", "[Trash Info]\nPath=/home/ana/projeto\nDeletionDate=2024-03-06T09:00:00\n");
    // A record without its item, an item without a record, a record that climbs out, and a
    // stray file in info/: none of them is listed.
    putFile(h.trash + "/info/sumiu.txt.trashinfo", "[Trash Info]\nPath=/home/ana/sumiu.txt\n");
    putFile(h.trash + "/files/sem registro.txt", "?");
    trashByHand(h.trash, "fuga.txt", "../../etc/fuga.txt");
    putFile(h.trash + "/info/README", "not a record");

    const auto entries = byName(h.folder);
    // The PDF, the text file and the project folder.
    ASSERT_EQ(entries.size(), 3u);
    const auto& pdf = entries.at("relatório final.pdf");
    EXPECT_EQ(pdf.originalPath, "/home/ana/relatório final.pdf");
    EXPECT_EQ(pdf.deletionDate, "2024-03-05T14:07:09");
    EXPECT_EQ(pdf.kind, TrashedKind::file);
    // A file's size is its length in bytes ("12345"), not the disk blocks it takes.
    EXPECT_EQ(pdf.size, 5u);
    EXPECT_EQ(entries.at("notas.txt").originalPath, h.dir.path + "/data/Documentos/notas.txt");
    const auto& folder = entries.at("projeto");
    EXPECT_EQ(folder.kind, TrashedKind::folder);
    // Only a lower bound, since the disk space of a folder depends on the file system; main.c
    // alone holds 10000 bytes.
    EXPECT_GE(folder.size, 10000u);

    // The size of the folder is cached for other programs, with its record's mtime.
    const std::string cache = contentOf(h.trash + "/directorysizes");
    // Comparing the whole file also shows that plain files get no line in the cache.
    EXPECT_EQ(cache,
        std::to_string(folder.size) + " " + std::to_string(mtimeOf(h.trash + "/info/projeto.trashinfo")) + " projeto\n");
}

TEST(TrashListing, TheSizeCacheIsKeptTrue)
{
    Home h;
    fs::create_directories(h.trash + "/files/a b");
    putFile(h.trash + "/files/a b/x", "1");
    putFile(h.trash + "/info/a b.trashinfo", "[Trash Info]\nPath=/p/a%20b\n");
    // Read after the record is written, because an entry is valid only while it carries the
    // record's own mtime.
    const long long mtime = mtimeOf(h.trash + "/info/a b.trashinfo");
    // A fresh entry is believed (another program measured it), a stale one measured again,
    // and the entry of a folder that left the Trash dropped.
    putFile(h.trash + "/directorysizes", "777 " + std::to_string(mtime) + " a%20b\n5 1 gone\n");
    // 777 is not a multiple of 512, so a size counted in disk blocks cannot equal it by chance:
    // seeing it here means the cached figure was used.
    EXPECT_EQ(byName(h.folder).at("a b").size, 777u);
    EXPECT_EQ(contentOf(h.trash + "/directorysizes"), "777 " + std::to_string(mtime) + " a%20b\n");

    // The same entry with a time 100 seconds too old. It no longer matches the record, so the size
    // has to be measured and the line rewritten with the current mtime.
    putFile(h.trash + "/directorysizes", "777 " + std::to_string(mtime - 100) + " a%20b\n");
    const std::uint64_t measured = byName(h.folder).at("a b").size;
    EXPECT_NE(measured, 777u);
    EXPECT_EQ(contentOf(h.trash + "/directorysizes"), std::to_string(measured) + " " + std::to_string(mtime) + " a%20b\n");
}

TEST(TrashRestore, BackToTheOriginalPathUnderAFreeNameWhenTaken)
{
    Home h;
    putFile(h.docs + "/foto.jpg", "a nova");
    putFile(h.docs + "/foto 2.jpg", "outra");
    trashByHand(h.trash, "foto.jpg", h.docs + "/foto.jpg", "a antiga");
    fs::create_directories(h.trash + "/files/fotos.2024");
    // trashInfoPath encodes the path for the record, as a program that trashes an item would.
    putFile(h.trash + "/info/fotos.2024.trashinfo", "[Trash Info]\nPath=" + common::trashInfoPath(h.docs + "/fotos.2024") + "\n");
    fs::create_directories(h.docs + "/fotos.2024");
    ASSERT_EQ(byName(h.folder).size(), 2u); // writes the folder's cache entry

    const auto file = common::restoreTrashed(h.folder, "foto.jpg");
    ASSERT_EQ(file.error, 0) << file.step << " " << file.subject;
    // "foto.jpg" and "foto 2.jpg" are both taken, so the first free number is 3.
    EXPECT_EQ(file.path, h.docs + "/foto 3.jpg");
    EXPECT_EQ(contentOf(h.docs + "/foto 3.jpg"), "a antiga");
    EXPECT_EQ(contentOf(h.docs + "/foto.jpg"), "a nova");
    EXPECT_EQ(contentOf(h.docs + "/foto 2.jpg"), "outra");

    const auto folder = common::restoreTrashed(h.folder, "fotos.2024");
    ASSERT_EQ(folder.error, 0);
    EXPECT_EQ(folder.path, h.docs + "/fotos.2024 2");

    // Both records and the cache entry are gone: the Trash is empty for every program.
    EXPECT_FALSE(present(h.trash + "/info/foto.jpg.trashinfo"));
    EXPECT_FALSE(present(h.trash + "/info/fotos.2024.trashinfo"));
    EXPECT_FALSE(present(h.trash + "/files/foto.jpg"));
    // The folder's line was the only one, and with it gone the file itself is removed rather than
    // left empty.
    EXPECT_FALSE(present(h.trash + "/directorysizes"));
    EXPECT_TRUE(byName(h.folder).empty());
}

TEST(TrashRestore, TheMissingOriginalFolderIsMadeAgain)
{
    Home h;
    // Home does not create `docs`, so three levels are missing here: Documentos, 2024 and março.
    trashByHand(h.trash, "plano.md", common::trashInfoPath(h.docs + "/2024/março/plano.md"), "# plano");
    const auto restored = common::restoreTrashed(h.folder, "plano.md");
    ASSERT_EQ(restored.error, 0) << restored.step << " " << restored.subject;
    EXPECT_EQ(restored.path, h.docs + "/2024/março/plano.md");
    EXPECT_EQ(contentOf(restored.path), "# plano");
}

TEST(TrashRestore, RefusesWhatIsNotARestorableItem)
{
    Home h;
    putFile(h.docs + "/x", "in the way");
    trashByHand(h.trash, "torto", "[not encoded %zz]");
    putFile(h.trash + "/files/sem registro", "?");
    // The record exists but its "%zz" cannot be decoded, hence EINVAL; the next item has no record
    // at all, hence ENOENT.
    EXPECT_EQ(common::restoreTrashed(h.folder, "torto").error, EINVAL);
    EXPECT_EQ(common::restoreTrashed(h.folder, "sem registro").error, ENOENT);
    // An item is named by a single path element; this one would lead out of files/.
    EXPECT_EQ(common::restoreTrashed(h.folder, "../x").error, EINVAL);
    EXPECT_TRUE(present(h.trash + "/files/torto"));
    // An original folder that is a file: reported, nothing moved.
    trashByHand(h.trash, "y", common::trashInfoPath(h.docs + "/x/y"));
    // `docs`/x is a plain file, so it cannot become the parent folder of y. The failure comes
    // before the move, which is why item and record are both still there.
    const auto blocked = common::restoreTrashed(h.folder, "y");
    EXPECT_EQ(blocked.error, ENOTDIR);
    EXPECT_EQ(blocked.step, "mkdir");
    EXPECT_TRUE(present(h.trash + "/files/y"));
    EXPECT_TRUE(present(h.trash + "/info/y.trashinfo"));
}

TEST(TrashRestore, AcrossFileSystemsACopyThenTheTrashLetsGo)
{
    Home h;
    Scratch other("/dev/shm");
    // A rename cannot cross file systems, so the copying path is only reached when the two scratch
    // folders have different device numbers. Without that the case is skipped, not passed.
    struct stat a { }, b { };
    if (other.path.empty() || ::stat(other.path.c_str(), &a) != 0 || ::stat(h.dir.path.c_str(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    fs::create_directories(h.trash + "/files/pasta/sub");
    putFile(h.trash + "/files/pasta/sub/a.txt", "conteúdo");
    fs::create_symlink("/etc/hostname", h.trash + "/files/pasta/link");
    putFile(h.trash + "/info/pasta.trashinfo", "[Trash Info]\nPath=" + other.path + "/pasta\n");
    fs::create_directories(other.path + "/pasta"); // taken: the copy goes to "pasta 2"

    const auto restored = common::restoreTrashed(h.folder, "pasta");
    ASSERT_EQ(restored.error, 0) << restored.step << " " << restored.subject;
    EXPECT_EQ(restored.path, other.path + "/pasta 2");
    EXPECT_EQ(contentOf(other.path + "/pasta 2/sub/a.txt"), "conteúdo");
    EXPECT_TRUE(fs::is_symlink(other.path + "/pasta 2/link"));
    // The folder already there was neither merged into nor replaced.
    EXPECT_TRUE(fs::is_empty(other.path + "/pasta"));
    EXPECT_FALSE(present(h.trash + "/files/pasta"));
    EXPECT_FALSE(present(h.trash + "/info/pasta.trashinfo"));
}

// A link inside the Trash that points outside: listing, erasing and emptying touch the link
// alone, never what it points at.
TEST(TrashLinks, NeverFollowedByTheSizeTheRemovalOrTheEmptying)
{
    Home h;
    fs::create_directories(h.outside + "/importante");
    // The yardstick for the sizes below: following one of the links would add these 50000 bytes to
    // the count.
    putFile(h.outside + "/importante/tese.tex", std::string(50000, 't'));
    fs::create_directories(h.trash + "/files");
    fs::create_symlink(h.outside + "/importante", h.trash + "/files/atalho");
    fs::create_directories(h.trash + "/info");
    putFile(h.trash + "/info/atalho.trashinfo", "[Trash Info]\nPath=/home/ana/atalho\n");
    fs::create_directories(h.trash + "/files/pasta");
    // Links below a trashed folder, one to a folder and one to a file, test the walk down the
    // tree, while "atalho" tests an item that is a link itself.
    fs::create_symlink(h.outside + "/importante", h.trash + "/files/pasta/dentro");
    fs::create_symlink(h.outside + "/importante/tese.tex", h.trash + "/files/pasta/arquivo");
    putFile(h.trash + "/info/pasta.trashinfo", "[Trash Info]\nPath=/home/ana/pasta\n");
    trashByHand(h.trash, "b.txt", "/home/ana/b.txt");

    const auto entries = byName(h.folder);
    EXPECT_EQ(entries.at("atalho").kind, TrashedKind::link);
    EXPECT_LT(entries.at("atalho").size, 1000u);
    EXPECT_LT(entries.at("pasta").size, 50000u);

    ASSERT_EQ(common::eraseTrashed(h.folder, "atalho").error, 0);
    EXPECT_FALSE(present(h.trash + "/files/atalho"));
    EXPECT_FALSE(present(h.trash + "/info/atalho.trashinfo"));
    EXPECT_EQ(contentOf(h.outside + "/importante/tese.tex").size(), 50000u);

    // "pasta" and "b.txt" are still in the Trash at this point, and the listing above has cached a
    // size for "pasta".
    ASSERT_EQ(common::emptyTrash(h.folder).error, 0);
    EXPECT_TRUE(fs::is_empty(h.trash + "/files"));
    EXPECT_TRUE(fs::is_empty(h.trash + "/info"));
    EXPECT_FALSE(present(h.trash + "/directorysizes"));
    EXPECT_EQ(contentOf(h.outside + "/importante/tese.tex").size(), 50000u);
}

TEST(TrashLinks, FilesAndInfoAsLinksAreNotATrash)
{
    Home h;
    fs::create_directories(h.outside + "/files");
    putFile(h.outside + "/files/x", "keep");
    fs::create_directories(h.trash + "/info");
    fs::create_symlink(h.outside + "/files", h.trash + "/files");
    // The record matches a file that does exist behind the link, so if files/ were followed, x
    // would pass for a complete item and could be erased.
    putFile(h.trash + "/info/x.trashinfo", "[Trash Info]\nPath=/a/x\n");
    EXPECT_EQ(common::listTrash(h.folder).error, ENOTDIR);
    EXPECT_NE(common::emptyTrash(h.folder).error, 0);
    EXPECT_NE(common::eraseTrashed(h.folder, "x").error, 0);
    EXPECT_EQ(contentOf(h.outside + "/files/x"), "keep");
}

TEST(TrashEmpty, ReadOnlyTreesOfTheUserGoToo)
{
    // Permission bits do not hold root back, so the case means something only for an ordinary
    // user. A true result ends this run of it.
    if (pellara::test::rerunUnprivileged())
        return;
    Home h;
    // A module cache: folders without write bits, one without read either.
    fs::create_directories(h.trash + "/files/mod/pkg@v1/inner");
    // Written while the folders still allow it; the modes are cut down only afterwards. With 0111
    // a folder can be passed through but not listed, so emptying has to give the owner's bits back
    // before it can see what is inside.
    putFile(h.trash + "/files/mod/pkg@v1/inner/go.mod", "module x");
    putFile(h.trash + "/info/mod.trashinfo", "[Trash Info]\nPath=/home/ana/mod\n");
    ::chmod((h.trash + "/files/mod/pkg@v1/inner").c_str(), 0555);
    ::chmod((h.trash + "/files/mod/pkg@v1").c_str(), 0111);
    ::chmod((h.trash + "/files/mod").c_str(), 0555);
    trashByHand(h.trash, "nota.txt", "/home/ana/nota.txt");
    const auto emptied = common::emptyTrash(h.folder);
    EXPECT_EQ(emptied.error, 0) << emptied.subject;
    EXPECT_TRUE(fs::is_empty(h.trash + "/files"));
    EXPECT_TRUE(fs::is_empty(h.trash + "/info"));
}

TEST(TrashEmpty, WhatCannotGoKeepsItsRecord)
{
    if (pellara::test::rerunUnprivileged())
        return;
    Home h;
    // Someone else's file inside a folder the user cannot change: it stays, and stays seen.
    fs::create_directories(h.trash + "/files/travada");
    putFile(h.trash + "/files/travada/x", "1");
    putFile(h.trash + "/info/travada.trashinfo", "[Trash Info]\nPath=/home/ana/travada\n");
    trashByHand(h.trash, "livre.txt", "/home/ana/livre.txt");
    // Shows that both items are listed to begin with, so that the same count at the end means that
    // nothing dropped out of sight.
    ASSERT_EQ(byName(h.folder).size(), 2u);
    ::chmod((h.trash + "/files").c_str(), 0555);
    // Removing a name needs write permission on the folder that holds it. With files/ at 0555
    // neither item can go, whatever the modes further down.
    const auto emptied = common::emptyTrash(h.folder);
    ::chmod((h.trash + "/files").c_str(), 0755);
    EXPECT_EQ(emptied.error, EACCES);
    EXPECT_TRUE(present(h.trash + "/info/travada.trashinfo"));
    EXPECT_TRUE(present(h.trash + "/info/livre.txt.trashinfo")); // its item could not go either
    // An item without a record is not listed, so a record deleted ahead of its item would leave it
    // taking up space unseen.
    EXPECT_EQ(byName(h.folder).size(), 2u);
}
