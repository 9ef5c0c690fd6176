/*
 * Lists, restores, erases and empties the contents of Trash folders. trashFolders finds the
 * folders; the other operations open one with openTrash and work mostly through its descriptors.
 * recordOf turns a record into an absolute original path by way of readSmall, parseTrashInfo and
 * originalOf. What the operations share lies on disk: restoring and erasing take the item out
 * first, then its record, then its line in directorysizes, so an item that could not be moved or
 * removed keeps its record.
 */
#include "trash_can.h"

#include "file_tree.h"
#include "lexical_path.h"
#include "trash.h"
#include "unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

namespace common {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";
// Records are a few lines; anything longer is not one.
constexpr size_t maxRecordBytes = 64 * 1024;
// directorysizes holds a line for each folder in the Trash, so it may grow far beyond a record.
// Above this limit it is treated as having no entries.
constexpr size_t maxCacheBytes = 16 * 1024 * 1024;
// Bounds the search for a free name when restoring.
constexpr int maxRestoreCandidates = 100000;

TrashResult failure(int error, const char* step, std::string subject)
{
    return { error, step, std::move(subject), {} };
}

// Accepts a single path component only. With "..", or a name containing a slash, the calls
// relative to files/ and info/ would reach outside those folders.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// O_NOFOLLOW together with O_DIRECTORY makes the open fail when the name is a link, even one that
// leads to a folder.
UniqueFd openFolderAt(int dirFd, const char* name)
{
    return UniqueFd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The whole of a small file in `dirFd`, not through a link; none when it cannot be read or
// is longer than `limit`.
std::optional<std::string> readSmall(int dirFd, const std::string& name, size_t limit)
{
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, size_t(n));
        // Tested after each read, so text may exceed the limit by at most one buffer before it is
        // given up. A file of exactly the limit is accepted.
        if (text.size() > limit)
            return std::nullopt;
    }
}

// The record's path made absolute and clean: relative ones start at the Trash's top and may
// not climb out of it.
std::optional<std::string> originalOf(const TrashInfo& info, const TrashFolder& trash)
{
    if (info.path.empty())
        return std::nullopt;
    if (info.path.front() == '/')
        return cleanLexical(info.path);
    // Looks at each component between slashes. In "a/../b" the second one spans i = 2 to j = 4 and
    // equals "..", so the record is refused; a name such as "..a" passes. This must come before
    // cleanLexical, which works on the joined path, where a climb above the top would no longer
    // show.
    for (size_t i = 0; i <= info.path.size();) {
        const size_t j = std::min(info.path.find('/', i), info.path.size());
        if (info.path.compare(i, j - i, "..") == 0 && j - i == 2)
            return std::nullopt;
        i = j + 1;
    }
    return cleanLexical(trash.top + "/" + info.path);
}

// The record of files/`name`, with its path made absolute; none when it cannot be used.
std::optional<TrashInfo> recordOf(int infoFd, const std::string& name, const TrashFolder& trash)
{
    const std::optional<std::string> text = readSmall(infoFd, name + std::string(infoSuffix), maxRecordBytes);
    std::optional<TrashInfo> info = text ? parseTrashInfo(*text) : std::nullopt;
    const std::optional<std::string> original = info ? originalOf(*info, trash) : std::nullopt;
    if (!original)
        return std::nullopt;
    info->path = *original;
    return info;
}

// directorysizes: name → (size, mtime of its record).
struct CachedSize {
    std::uint64_t size = 0;
    long long mtime = 0;
    bool operator==(const CachedSize&) const = default;
};
using SizeCache = std::map<std::string, CachedSize>;

// Reads what it can and skips malformed lines, since listTrash measures a missing entry again. In
// "4096 1700000000 my%20dir" the spaces at 4 and 15 delimit the fields, giving "my dir" a size of
// 4096. When a name occurs twice, the last line wins.
SizeCache readSizes(int trashFd)
{
    SizeCache cache;
    const std::optional<std::string> text = readSmall(trashFd, "directorysizes", maxCacheBytes);
    if (!text)
        return cache;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos)
            continue;
        char* stop = nullptr;
        const std::string sizeText = line.substr(0, first);
        const std::string mtimeText = line.substr(first + 1, second - first - 1);
        // strtoull and strtoll report overflow only through errno, so it has to be cleared first.
        // The mtime needs no second reset, because a nonzero errno has already skipped the line.
        // Testing *stop rejects trailing characters, as in "12x".
        errno = 0;
        const unsigned long long size = std::strtoull(sizeText.c_str(), &stop, 10);
        if (errno || sizeText.empty() || *stop)
            continue;
        const long long mtime = std::strtoll(mtimeText.c_str(), &stop, 10);
        if (errno || mtimeText.empty() || *stop)
            continue;
        if (const std::optional<std::string> name = percentDecode(line.substr(second + 1)); name && plainName(*name))
            cache[*name] = { size, mtime };
    }
    return cache;
}

// Written whole beside it and renamed over it, as the format asks of every writer.
void writeSizes(int trashFd, const std::string& trashPath, const SizeCache& cache)
{
    // An empty cache is represented by no file at all.
    if (cache.empty()) {
        ::unlinkat(trashFd, "directorysizes", 0);
        return;
    }
    std::string text;
    for (const auto& [name, entry] : cache)
        text += std::to_string(entry.size) + " " + std::to_string(entry.mtime) + " " + trashInfoPath(name) + "\n";
    // The temporary file lies in the Trash folder itself, so the final rename stays within one
    // file system and readers see either the old or the new file. mkostemp needs a path and
    // overwrites the XXXXXX in place; the bare name is then cut out for the calls relative to
    // trashFd.
    std::string temporary = trashPath + "/directorysizes.XXXXXX";
    const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return;
    const std::string tempName = temporary.substr(trashPath.size() + 1);
    bool written = true;
    // A write may take only part of the text, so the loop continues from what is done. An
    // interrupted call is retried, while an error or a write of zero bytes ends the loop.
    for (size_t done = 0; done < text.size() && written;) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    // A failure at any of these steps deletes the temporary file and leaves the previous
    // directorysizes as it was. The caller is not told, because the sizes can be measured again.
    if (!written || ::fchmod(fd.get(), 0600) != 0 || ::renameat(trashFd, tempName.c_str(), trashFd, "directorysizes") != 0)
        ::unlinkat(trashFd, tempName.c_str(), 0);
}

// Drops the cache entries of the given names, if it has any.
void forgetSizes(int trashFd, const std::string& trashPath, const std::vector<std::string>& names)
{
    SizeCache cache = readSizes(trashFd);
    bool changed = false;
    for (const std::string& name : names)
        changed = cache.erase(name) > 0 || changed;
    if (changed)
        writeSizes(trashFd, trashPath, cache);
}

// Descriptors of a Trash folder and its two subfolders, which keep referring to the same folders
// even if the path is renamed meanwhile. The other members may be used only when error is 0.
struct OpenTrash {
    UniqueFd trash;
    UniqueFd files;
    UniqueFd info;
    int error = 0;
};

OpenTrash openTrash(const TrashFolder& trash)
{
    OpenTrash t;
    t.trash.reset(::open(trash.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Each open is attempted only after the previous one succeeded, so errno below belongs to the
    // one that failed. The Trash folder itself may be reached through a link, but files and info
    // may not be links.
    if (t.trash) {
        t.files = openFolderAt(t.trash.get(), "files");
        if (t.files)
            t.info = openFolderAt(t.trash.get(), "info");
    }
    if (!t.trash || !t.files || !t.info)
        t.error = errno;
    return t;
}

// lstat describes a link rather than its target, so a link fails the folder test whoever owns it.
bool ownFolder(const std::string& path, uid_t uid)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<TrashFolder> trashFolders(const std::string& homeTrash, const std::vector<std::string>& volumeTops, uid_t uid)
{
    std::vector<TrashFolder> found;
    std::vector<std::pair<dev_t, ino_t>> seen;
    // Folders are told apart by device and inode, so one reached through two paths, such as a top
    // given twice, is added once. The first path wins, and since the home Trash is added first,
    // its top is the one kept. stat follows links here, which lets the home Trash be a link; the
    // volume folders have passed ownFolder before they get here.
    const auto add = [&](const std::string& folder, const std::string& top) {
        struct stat st { };
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        for (const auto& [dev, ino] : seen)
            if (dev == st.st_dev && ino == st.st_ino)
                return;
        seen.emplace_back(st.st_dev, st.st_ino);
        found.push_back({ folder, top });
    };
    add(homeTrash, parentOf(cleanLexical(homeTrash)));
    const std::string id = std::to_string(uid);
    for (const std::string& given : volumeTops) {
        const std::string top = cleanLexical(given);
        // Avoids a double slash when the volume top is the root itself.
        const std::string prefix = top == "/" ? top : top + "/";
        struct stat shared { };
        if (::lstat((prefix + ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)
            && ownFolder(prefix + ".Trash/" + id, uid))
            add(prefix + ".Trash/" + id, top);
        if (ownFolder(prefix + ".Trash-" + id, uid))
            add(prefix + ".Trash-" + id, top);
    }
    return found;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: for "%41" at i = 0, 2 < 3 holds, while "%4" fails
        // and yields none. high = 4 and low = 1 give 4 * 16 + 1 = 65, the letter "A". The loop's
        // own ++i then steps past the last digit.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// Goes line by line and reads keys only inside [Trash Info]; other groups, comments and lines
// without "=" are skipped. The first Path= and the first non-empty DeletionDate= count, and later
// ones are ignored. The date is not checked, so a record without one is still usable.
std::optional<TrashInfo> parseTrashInfo(std::string_view text)
{
    TrashInfo info;
    bool inGroup = false;
    bool sawGroup = false;
    bool sawPath = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Accepts records with CRLF line ends; otherwise the "\r" would become part of the path
        // and spoil the match of the group line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        // Only leading spaces go. Trailing ones stay part of the value, and so of the file name.
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (key == "Path" && !sawPath) {
            const std::optional<std::string> path = percentDecode(value);
            if (!path)
                return std::nullopt;
            info.path = *path;
            sawPath = true;
        } else if (key == "DeletionDate" && info.deletionDate.empty()) {
            info.deletionDate = std::string(value);
        }
    }
    if (!sawGroup || !sawPath || info.path.empty())
        return std::nullopt;
    return info;
}

// Only the last dot counts, and not at position 0: with n = 2, "a.tar.gz" becomes "a.tar 2.gz" and
// ".profile" becomes ".profile 2". The whole name is the stem when no such dot exists.
std::string numberedName(const std::string& name, bool isFolder, int n)
{
    size_t stem = name.size();
    if (!isFolder) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            stem = dot;
    }
    return name.substr(0, stem) + " " + std::to_string(n) + name.substr(stem);
}

// Walks the records rather than files/, so an item without a record does not appear. The size
// cache is rebuilt along the way from the folders met, which drops the entries of those that are
// gone.
TrashListing listTrash(const TrashFolder& trash)
{
    TrashListing listing;
    const OpenTrash t = openTrash(trash);
    if (t.error) {
        if (t.error != ENOENT)
            listing.error = t.error;
        return listing;
    }
    const SizeCache cached = readSizes(t.trash.get());
    SizeCache sizes;
    for (const std::string& record : namesInFolder(t.info.get())) {
        // The <= also skips a file called just ".trashinfo", which would leave an empty item name.
        if (record.size() <= infoSuffix.size() || record.compare(record.size() - infoSuffix.size(), infoSuffix.size(), infoSuffix) != 0)
            continue;
        const std::string name = record.substr(0, record.size() - infoSuffix.size());
        struct stat st { };
        if (!plainName(name) || ::fstatat(t.files.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::optional<TrashInfo> info = recordOf(t.info.get(), name, trash);
        if (!info)
            continue;
        TrashedEntry entry;
        entry.name = name;
        entry.originalPath = info->path;
        entry.deletionDate = info->deletionDate;
        entry.kind = S_ISDIR(st.st_mode) ? TrashedKind::folder
            : S_ISLNK(st.st_mode)        ? TrashedKind::link
            : S_ISREG(st.st_mode)        ? TrashedKind::file
                                         : TrashedKind::other;
        entry.size = std::uint64_t(st.st_size);
        if (entry.kind == TrashedKind::folder) {
            struct stat recordSt { };
            ::fstatat(t.info.get(), record.c_str(), &recordSt, AT_SYMLINK_NOFOLLOW);
            const long long mtime = recordSt.st_mtim.tv_sec;
            const auto hit = cached.find(name);
            // A cached size counts only if it was stored for this very record. If the cache holds
            // mtime 100 and the record now has 120, the name was used again or the record
            // rewritten, and the folder is measured anew. Measuring walks the whole folder, so
            // this is the costly path.
            entry.size = hit != cached.end() && hit->second.mtime == mtime ? hit->second.size
                                                                           : diskUsageAt(t.files.get(), name);
            sizes[name] = { entry.size, mtime };
        }
        listing.entries.push_back(std::move(entry));
    }
    // Written only on a difference, so listing an unchanged Trash leaves the file alone.
    if (sizes != cached)
        writeSizes(t.trash.get(), trash.folder, sizes);
    return listing;
}

// Checks everything it can before touching the item, then tries names until one is free. The
// record goes only after the item is in place, so a failure before that leaves it listed and the
// restore can be repeated.
TrashResult restoreTrashed(const TrashFolder& trash, const std::string& name)
{
    if (!plainName(name))
        return failure(EINVAL, "read", trash.folder + "/files/" + name);
    const OpenTrash t = openTrash(trash);
    if (t.error)
        return failure(t.error, "read", trash.folder);
    const std::string trashed = trash.folder + "/files/" + name;
    const std::string record = name + std::string(infoSuffix);
    // Looked up separately so that a missing record is reported with its own errno, while one that
    // exists but cannot be used gives EINVAL below.
    struct stat recordSt { };
    if (::fstatat(t.info.get(), record.c_str(), &recordSt, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, "read", trash.folder + "/info/" + record);
    const std::optional<TrashInfo> info = recordOf(t.info.get(), name, trash);
    // The root has no last component, so there would be no name to restore to.
    if (!info || info->path == "/")
        return failure(EINVAL, "read", trash.folder + "/info/" + record);
    const std::string& original = info->path;
    struct stat st { };
    if (::fstatat(t.files.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, "read", trashed);
    const bool isFolder = S_ISDIR(st.st_mode);
    const std::string parent = parentOf(original);
    // "/home/a/foto.jpg" gives the parent "/home/a" and the base "foto.jpg". The path is clean and
    // not "/", so base is not empty.
    const std::string base = original.substr(original.rfind('/') + 1);
    if (const int err = makeFolders(parent, 0777))
        return failure(err, "mkdir", parent);
    const UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd)
        return failure(errno, "mkdir", parent);
    const std::string prefix = parent == "/" ? parent : parent + "/";

    std::string restored;
    // The first try is the original name and numbering starts at 2: "foto.jpg", "foto 2.jpg",
    // "foto 3.jpg".
    for (int n = 1; n <= maxRestoreCandidates && restored.empty(); ++n) {
        const std::string candidate = n == 1 ? base : numberedName(base, isFolder, n);
        int rc = ::renameat2(t.files.get(), name.c_str(), parentFd.get(), candidate.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // File systems without RENAME_NOREPLACE: look, then rename.
            struct stat taken { };
            // Plain renameat would replace an existing file, so a taken name has to be passed over
            // before it is called.
            if (::fstatat(parentFd.get(), candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            rc = ::renameat(t.files.get(), name.c_str(), parentFd.get(), candidate.c_str());
        }
        if (rc == 0) {
            restored = prefix + candidate;
            break;
        }
        // ENOTEMPTY can come from the plain rename when the target is a folder with contents; it
        // means the name is taken, just like EEXIST.
        if (errno == EEXIST || errno == ENOTEMPTY)
            continue;
        if (errno != EXDEV)
            return failure(errno, "rename", trashed);
        // Another file system: an exclusive copy, then the item leaves the Trash.
        bool created = false;
        // created tells whether the target was made by this call. Only then is a partial copy
        // removed, since otherwise it belongs to someone else. EEXIST without created means that
        // the name was taken, so the next one is tried; EEXIST after creation is a real failure of
        // the copy.
        if (const int err = copyTree(trashed, prefix + candidate, &created)) {
            if (created)
                removeTreeAt(parentFd.get(), candidate);
            if (err == EEXIST && !created)
                continue;
            return failure(err, "copy", trashed);
        }
        // The original leaves the Trash only after the copy is complete. Should the removal fail,
        // the record stays and the outcome is an error.
        if (const int err = removeTreeAt(t.files.get(), name, true))
            return failure(err, "remove", trashed);
        restored = prefix + candidate;
    }
    if (restored.empty())
        return failure(EEXIST, "rename", trashed);
    ::unlinkat(t.info.get(), record.c_str(), 0);
    // listTrash stores sizes for folders only, so other items have no entry to drop.
    if (isFolder)
        forgetSizes(t.trash.get(), trash.folder, { name });
    return { 0, {}, {}, restored };
}

TrashResult eraseTrashed(const TrashFolder& trash, const std::string& name)
{
    const std::string trashed = trash.folder + "/files/" + name;
    if (!plainName(name))
        return failure(EINVAL, "remove", trashed);
    const OpenTrash t = openTrash(trash);
    if (t.error)
        return failure(t.error, "remove", trash.folder);
    if (const int err = removeTreeAt(t.files.get(), name, true))
        return failure(err, "remove", trashed);
    // A record that is already gone is no error; the item itself has been removed by now.
    if (::unlinkat(t.info.get(), (name + std::string(infoSuffix)).c_str(), 0) != 0 && errno != ENOENT)
        return failure(errno, "remove", trash.folder + "/info/" + name + std::string(infoSuffix));
    forgetSizes(t.trash.get(), trash.folder, { name });
    return { 0, {}, {}, {} };
}

// Empties files/ first, then info/, then the cache, because the later steps depend on which items
// could not be removed. Records without an item go as well. A Trash folder that does not exist
// counts as already empty.
TrashResult emptyTrash(const TrashFolder& trash)
{
    const OpenTrash t = openTrash(trash);
    if (t.error)
        return t.error == ENOENT ? TrashResult {} : failure(t.error, "remove", trash.folder);
    TrashResult result;
    // Keeps the first failure only; later ones do not overwrite it, and the work goes on.
    const auto note = [&result](int error, const std::string& subject) {
        if (!result.error)
            result = failure(error, "remove", subject);
    };
    // An item that could not go keeps its record, so it is still seen and can be tried again.
    std::vector<std::string> left;
    for (const std::string& name : namesInFolder(t.files.get())) {
        if (const int err = removeTreeAt(t.files.get(), name, true)) {
            note(err, trash.folder + "/files/" + name);
            // Stored under the record's name so that the pass over info/ can compare directly.
            left.push_back(name + std::string(infoSuffix));
        }
    }
    for (const std::string& record : namesInFolder(t.info.get())) {
        if (std::find(left.begin(), left.end(), record) != left.end())
            continue;
        if (::unlinkat(t.info.get(), record.c_str(), 0) != 0 && errno != ENOENT)
            note(errno, trash.folder + "/info/" + record);
    }
    if (left.empty()) {
        if (::unlinkat(t.trash.get(), "directorysizes", 0) != 0 && errno != ENOENT)
            note(errno, trash.folder + "/directorysizes");
    } else {
        // Some items remain, so the cache is cut down to their entries. If none of them has one,
        // kept is empty and writeSizes removes the file; if nothing would change, it is not
        // rewritten.
        SizeCache cache = readSizes(t.trash.get());
        SizeCache kept;
        for (const std::string& record : left) {
            const std::string name = record.substr(0, record.size() - infoSuffix.size());
            if (const auto hit = cache.find(name); hit != cache.end())
                kept.insert(*hit);
        }
        if (kept != cache)
            writeSizes(t.trash.get(), trash.folder, kept);
    }
    return result;
}

} // namespace common
