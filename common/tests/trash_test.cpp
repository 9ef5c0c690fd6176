// Trash names and records, and which Trash a path goes to.
#include "common/errno_text.h"
#include "common/trash.h"
#include "common/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A folder for one test, removed with its contents at the end of the scope. When it can't be
// created, path is empty and the destructor removes nothing.
struct TempDir {
    std::string path;
    explicit TempDir(const char* base = "/tmp")
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
        std::string pattern = std::string(base) + "/common_test_XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

dev_t deviceOf(const std::string& path)
{
    // Zeroed so that a failed lstat yields device 0 rather than an indeterminate value. A link
    // reports its own device, not its target's.
    struct stat st { };
    ::lstat(path.c_str(), &st);
    return st.st_dev;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(TrashNames, StemNumberExtension)
{
    EXPECT_EQ(common::trashCandidate("report.pdf", 0), "report.pdf");
    EXPECT_EQ(common::trashCandidate("report.pdf", 2), "report 2.pdf");
    EXPECT_EQ(common::trashCandidate("build", 1), "build 1");
    // The only dot is the first character, so the stem is empty and the number lands in front of
    // the dot.
    EXPECT_EQ(common::trashCandidate(".profile", 1), " 1.profile");
    EXPECT_EQ(common::trashCandidate("a.tar.gz", 3), "a.tar 3.gz");
}

TEST(TrashNames, RecordOfATrashedPath)
{
    // The record's file name keeps the space as it is; percent-encoding applies to the Path= value
    // inside the record.
    EXPECT_EQ(
        common::trashInfoOf("/h/.local/share/Trash/files/a b.txt"), "/h/.local/share/Trash/info/a b.txt.trashinfo");
    EXPECT_EQ(common::trashInfoOf("/m/.Trash-1000/files/x"), "/m/.Trash-1000/info/x.trashinfo");
    EXPECT_EQ(common::trashInfoOf("/h/Documentos/x"), "");
    // Ending in the letters "files" is not enough: the whole folder name has to match.
    EXPECT_EQ(common::trashInfoOf("/h/myfiles/x"), "");
    // A trailing slash leaves no item name to look up.
    EXPECT_EQ(common::trashInfoOf("/h/Trash/files/"), "");
}

TEST(TrashPlace, SameFileSystemGoesToTheHomeTrashWithItsAbsolutePath)
{
    TempDir dir;
    const std::string home = dir.path + "/data/Trash"; // not made yet: its nearest folder counts
    const std::string item = dir.path + "/docs/a.txt";
    // The item itself isn't created: the choice here rests on its path text and the device passed
    // in. The lookup climbs from data/Trash through data to the temporary folder, whose device
    // matches.
    const common::TrashPlace place = common::trashPlaceFor(item, deviceOf(dir.path), home);
    EXPECT_EQ(place.folder, home);
    EXPECT_EQ(place.recordedPath, item);
}

// An item on another file system goes to $topdir/.Trash-$uid there, recorded relative to
// $topdir, and the move lands in it with its record.
TEST(TrashPlace, OtherFileSystemUsesTheTrashAtItsTop)
{
    TempDir home;
    TempDir other("/dev/shm");
    if (other.path.empty() || deviceOf(other.path) == deviceOf(home.path))
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    ::mkdir((other.path + "/sub").c_str(), 0700);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the move.
    std::ofstream(other.path + "/sub/nota.txt") << "n";
    const std::string item = other.path + "/sub/nota.txt";
    const common::TrashPlace place = common::trashPlaceFor(item, deviceOf(item), home.path + "/Trash");
    const std::string uid = std::to_string(::getuid());
    // Expects /dev/shm to be the top of its file system and to hold no sticky .Trash folder, which
    // would be chosen instead.
    EXPECT_EQ(place.folder, "/dev/shm/.Trash-" + uid);
    EXPECT_EQ(place.recordedPath, item.substr(std::string("/dev/shm/").size()));

    // A private Trash folder of the test's own, so nothing is left in the shared one.
    const common::TrashPlace own { other.path + "/.Trash-" + uid, place.recordedPath };
    // The move takes the item's name relative to this open folder, not its full path.
    const common::UniqueFd folder(::open((other.path + "/sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const common::TrashOutcome moved = common::moveToTrash(folder.get(), "nota.txt", own, item);
    ASSERT_EQ(moved.error, 0) << moved.step << " " << moved.subject;
    EXPECT_EQ(moved.trashed, own.folder + "/files/nota.txt");
    EXPECT_EQ(readAll(moved.trashed), "n");
    const std::string record = readAll(common::trashInfoOf(moved.trashed));
    // Compares only the beginning, because the date that follows varies. The raw path can be
    // compared since its characters are ones that percent-encoding leaves alone.
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + place.recordedPath + "\nDeletionDate=", 0), 0u) << record;
}

TEST(TrashMove, AMissingItemNamesTheStepAndLeavesNoRecord)
{
    TempDir dir;
    const common::UniqueFd folder(::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const common::TrashPlace place { dir.path + "/Trash", dir.path + "/gone" };
    const common::TrashOutcome outcome = common::moveToTrash(folder.get(), "gone", place, dir.path + "/gone");
    // The item is looked up before a name is claimed, so the error comes from that lookup though
    // the step is called "rename".
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_EQ(outcome.step, "rename");
    EXPECT_EQ(outcome.subject, dir.path + "/gone");
    // The info folder has been created by then; what must be absent is the record.
    EXPECT_EQ(::access((dir.path + "/Trash/info/gone.trashinfo").c_str(), F_OK), -1);
}

TEST(ErrnoText, PortugueseForTheTableAndTheSystemTextOtherwise)
{
    EXPECT_EQ(common::errnoText(ENOENT), "O item não existe");
    EXPECT_EQ(common::errnoText(EEXIST), common::errnoText(ENOTEMPTY));
    EXPECT_EQ(common::errnoText(EPERM), "Permissão negada");
    // EXDEV has no case in the table, so this covers the fallback.
    EXPECT_EQ(common::errnoText(EXDEV), std::strerror(EXDEV));
}
