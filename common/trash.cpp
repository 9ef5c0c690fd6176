/*
 * Moves an item into a freedesktop Trash folder and writes the record that says where it came
 * from. trashPlaceFor chooses the folder, given the home Trash whose path homeTrash computes, and
 * moveToTrash takes the TrashPlace it returns. The move tries the names of trashCandidate until
 * one can be claimed through its record, then renames the item to it. Errors come back as an errno
 * value with the step and subject, and no state is kept between calls.
 */
#include "trash.h"

#include "file_tree.h"
#include "lexical_path.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace common {

namespace {

// Local time without a zone; a four-digit year gives 19 characters. localtime_r fills the local
// tm, so threads do not share a result.
std::string now()
{
    char date[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    return date;
}

TrashOutcome failed(int error, const char* step, std::string subject)
{
    return { error, step, std::move(subject), {} };
}

// Bounds the search for a free name; reaching it reports the name as taken.
constexpr int maxCandidates = 100000;

} // namespace

// Splits at the last dot only, so "archive.tar.gz" gives "archive.tar" and ".gz". The dot stays
// with the extension, and joining both parts gives the name back.
std::pair<std::string, std::string> splitName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return { name, "" };
    return { name.substr(0, dot), name.substr(dot) };
}

// Folders are numbered like files here: "v1.2" with n = 1 becomes "v1 1.2".
std::string trashCandidate(const std::string& name, int n)
{
    if (n == 0)
        return name;
    const auto [stem, ext] = splitName(name);
    return stem + " " + std::to_string(n) + ext;
}

// Bytes are read as unsigned so that c >> 4 stays within 0 to 15 above 127: "é" in UTF-8 becomes
// %C3%A9. Newlines and "%" are encoded too, which keeps the result on one line and lets
// percentDecode reverse it.
std::string trashInfoPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string homeTrash(const std::string& home)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && data[0] == '/' ? cleanLexical(data) : cleanLexical(home + "/.local/share");
    return base + "/Trash";
}

TrashPlace trashPlaceFor(const std::string& absolute, dev_t device, const std::string& home)
{
    // The home Trash's device is that of its nearest existing folder.
    std::string probe = home;
    struct stat st { };
    while (::stat(probe.c_str(), &st) != 0 && probe != "/")
        probe = parentOf(probe);
    // An item already inside the home Trash is not sent there again; it goes on to the search
    // below.
    if (st.st_dev == device && absolute.rfind(home + "/", 0) != 0)
        return { home, absolute };

    // The top of the item's file system.
    std::string top = parentOf(absolute);
    for (;;) {
        const std::string parent = parentOf(top);
        if (parent == top || ::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    const std::string prefix = top == "/" ? top : top + "/";
    const std::string uid = std::to_string(::getuid());
    const std::string shared = prefix + ".Trash";
    struct stat sharedSt { };
    // lstat makes a link named .Trash fail the folder test. The sticky bit keeps users from
    // removing or renaming one another's entries.
    if (::lstat(shared.c_str(), &sharedSt) == 0 && S_ISDIR(sharedSt.st_mode) && (sharedSt.st_mode & S_ISVTX))
        return { shared + "/" + uid, absolute.substr(prefix.size()) };
    return { prefix + ".Trash-" + uid, absolute.substr(prefix.size()) };
}

TrashOutcome moveToTrash(int dirFd, const std::string& name, const TrashPlace& place, const std::string& shown)
{
    const std::string& trash = place.folder;
    for (const char* sub : { "/files", "/info" }) {
        if (const int err = makeFolders(trash + sub, 0700))
            return failed(err, "mkdir", trash + sub);
    }
    UniqueFd files(::open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd info(::open((trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!files || !info)
        return failed(errno, "open", trash);
    // Looked up before any claim, so a missing item is reported without creating a record.
    struct stat st { };
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno, "rename", shown);

    const std::string record
        = "[Trash Info]\nPath=" + trashInfoPath(place.recordedPath) + "\nDeletionDate=" + now() + "\n";
    for (int n = 0; n < maxCandidates; ++n) {
        const std::string candidate = trashCandidate(name, n);
        if (candidate.size() + 10 > NAME_MAX) // room for ".trashinfo"
            return failed(ENAMETOOLONG, "rename", shown);
        struct stat taken { };
        // An entry in files/ that has no record also counts as taken.
        if (::fstatat(files.get(), candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return failed(errno, "lstat", trash + "/files/" + candidate);
        // The name is ours once its .trashinfo has been created exclusively.
        const std::string infoName = candidate + ".trashinfo";
        UniqueFd claim(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!claim) {
            if (errno == EEXIST)
                continue;
            return failed(errno, "open", trash + "/info/" + infoName);
        }
        // The record is written before the item moves, so the item arrives with its record in
        // place. If the move then fails, the record is removed to free the name.
        if (::write(claim.get(), record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
            const int err = errno;
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return failed(err, "write", trash + "/info/" + infoName);
        }
        int rc = ::renameat2(dirFd, name.c_str(), files.get(), candidate.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // File systems without RENAME_NOREPLACE: the exclusive claim above still guards the name.
            rc = ::renameat(dirFd, name.c_str(), files.get(), candidate.c_str());
        }
        if (rc == 0)
            return { 0, {}, {}, trash + "/files/" + candidate };
        const int err = errno;
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (err == EEXIST)
            continue; // an item appeared under that name meanwhile
        return failed(err, "rename", shown + " " + trash + "/files/" + candidate);
    }
    return failed(EEXIST, "rename", shown);
}

std::string trashInfoOf(const std::string& trashedPath)
{
    const size_t slash = trashedPath.rfind('/');
    if (slash == std::string::npos || slash + 1 == trashedPath.size())
        return {};
    const std::string folder = trashedPath.substr(0, slash);
    const std::string name = trashedPath.substr(slash + 1);
    if (folder != "files" && (folder.size() < 6 || folder.compare(folder.size() - 6, 6, "/files") != 0))
        return {};
    // Dropping the 5 characters of "files" keeps the slash before it: "/t/files" becomes "/t/",
    // then "/t/info/NAME.trashinfo".
    return folder.substr(0, folder.size() - 5) + "info/" + name + ".trashinfo";
}

} // namespace common
