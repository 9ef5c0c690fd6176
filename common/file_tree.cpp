/*
 * Copies, removes and measures whole trees, and creates folder paths, reporting failures as errno
 * values. The three recursive walks list each folder through namesInFolder and never follow a
 * symbolic link they find as an entry. Copying works on paths and stops at the first error, thrown
 * as an int and caught in copyTree. Removing and measuring go down through folder descriptors
 * instead, and carry on past entries that fail.
 */
#include "file_tree.h"

#include "unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace common {

namespace {

// Access time comes first and modification time second, as futimens expects. A failure is ignored:
// the copy stands even without its times.
void copyTimes(int fd, const struct stat& st)
{
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ::futimens(fd, times);
}

// Copies the regular file `from` (mode and times of `st`) to a new file `to`.
void copyFile(const std::string& from, const std::string& to, const struct stat& st, bool& made)
{
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        throw errno;
    // O_EXCL makes an existing `to` fail with EEXIST, so nothing is overwritten. `made` is set
    // only after this succeeds, and so never claims somebody else's file.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!out)
        throw errno;
    made = true;
    bool fallback = false;
    while (!fallback) {
        // With null offsets the call moves both descriptors' own positions, so each round goes on
        // where the last one ended, up to 1 GiB at a time.
        const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // These errors mean that the kernel or this pair of file systems can't do the copy,
            // not that the data is bad. The read and write loop takes over from the current
            // positions, keeping what was already copied.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                fallback = true;
                break;
            }
            throw errno;
        }
    }
    if (fallback) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw errno;
            }
            // write may accept less than asked: with 1000 bytes read and 600 taken, the next round
            // writes the remaining 400 from offset 600.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, n - done);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    throw errno;
                }
                done += w;
            }
        }
    }
    // Set after the last write, which would otherwise change the modification time again.
    copyTimes(out.get(), st);
    // A delayed write error may show up only at close, so its result decides whether the copy
    // succeeded.
    if (!out.close())
        throw errno;
}

// One level and below; throws an errno value.
void copyLevel(const std::string& from, const std::string& to, bool& made)
{
    struct stat st { };
    if (::lstat(from.c_str(), &st) != 0)
        throw errno;
    if (S_ISLNK(st.st_mode)) {
        // A link to "../a" has size 4: the buffer gets 5 bytes, readlink fills 4 and the
        // terminator goes to index 4. Some file systems report size 0, and then PATH_MAX is used.
        std::vector<char> target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX);
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            throw errno;
        target[n] = '\0';
        if (::symlink(target.data(), to.c_str()) != 0)
            throw errno;
        made = true;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // Starts as 0700 so that entries can be created inside even when the source folder is
        // read-only; the real mode follows once it is filled.
        if (::mkdir(to.c_str(), 0700) != 0)
            throw errno;
        made = true;
        const UniqueFd source(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!source)
            throw errno;
        int error = 0;
        const std::vector<std::string> names = namesInFolder(source.get(), &error);
        if (error)
            throw error;
        for (const std::string& name : names) {
            // The caller's `made` is already true for the folder holding this entry, so the inner
            // flag is dropped.
            bool inner = false;
            copyLevel(from + '/' + name, to + '/' + name, inner);
        }
        // Mode and times come last, because adding entries changes the folder's modification time.
        // Failing to open it here doesn't fail the copy.
        const UniqueFd fd(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd) {
            ::fchmod(fd.get(), st.st_mode & 07777);
            copyTimes(fd.get(), st);
        }
        return;
    }
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifo(to.c_str(), st.st_mode & 07777) != 0)
            throw errno;
        made = true;
        return;
    }
    if (!S_ISREG(st.st_mode))
        throw EINVAL; // sockets and devices are not copied
    copyFile(from, to, st, made);
}

// Removes `name` below `dirFd`, children first, and goes on after a failure so that as much as
// possible is removed. `first` keeps the earliest error; ENOENT is not counted, since an entry
// already gone is the wanted result.
void removeIn(int dirFd, const std::string& name, bool evenReadOnly, int& first)
{
    const auto note = [&first](int error) {
        if (!first && error != ENOENT)
            first = error;
    };
    struct stat st { };
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return note(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dirFd, name.c_str(), 0) != 0)
            note(errno);
        return;
    }
    UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == EACCES && evenReadOnly && st.st_uid == ::geteuid()) {
        // A folder without the owner's read bit: give it back, through the parent.
        if (::fchmodat(dirFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            fd.reset(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd) {
        if (errno == ELOOP || errno == ENOTDIR) { // replaced by a link or file meanwhile
            if (::unlinkat(dirFd, name.c_str(), 0) != 0)
                note(errno);
        } else {
            note(errno);
        }
        return;
    }
    struct stat opened { };
    // Deleting entries needs write and search permission on their folder, so an owned folder of
    // mode 0555 becomes 0755 first. The check reads the opened descriptor, as the name may point
    // elsewhere by now.
    if (evenReadOnly && ::fstat(fd.get(), &opened) == 0 && opened.st_uid == ::geteuid() && (opened.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd.get(), (opened.st_mode & 07777) | S_IRWXU);
    int error = 0;
    for (const std::string& inner : namesInFolder(fd.get(), &error))
        removeIn(fd.get(), inner, evenReadOnly, first);
    note(error);
    // If a child stayed, this fails with ENOTEMPTY, but the child's own error was noted earlier
    // and is the one kept.
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
        note(errno);
}

// Adds up allocated blocks, in units of 512 bytes, so a sparse file counts for less than its
// length. What can't be read adds nothing.
std::uint64_t usageIn(int dirFd, const std::string& name, std::set<std::pair<dev_t, ino_t>>& seen)
{
    struct stat st { };
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    // A file with several hard links is counted at its first name only, known by device and inode.
    // Folders are exempt because their link count can include their subfolders.
    if (st.st_nlink > 1 && !S_ISDIR(st.st_mode) && !seen.insert({ st.st_dev, st.st_ino }).second)
        return 0;
    std::uint64_t total = std::uint64_t(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode))
        return total;
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return total;
    int error = 0;
    for (const std::string& inner : namesInFolder(fd.get(), &error))
        total += usageIn(fd.get(), inner, seen);
    return total;
}

} // namespace

// Returns the names without "." and "..", in the order the system gives them. On a read error, the
// names found so far are still returned; `failure`, if given, receives the errno value or 0.
std::vector<std::string> namesInFolder(int fd, int* failure)
{
    std::vector<std::string> names;
    int error = 0;
    // closedir closes the descriptor it was given, so a duplicate is used and the caller's `fd`
    // stays open. Both share one read position, hence the rewind below.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        error = errno;
        if (copy >= 0)
            ::close(copy);
        if (failure)
            *failure = error;
        return names;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null both at the end and on an error; only an errno cleared before each
        // call tells them apart.
        errno = 0;
    }
    error = errno;
    ::closedir(dir);
    if (failure)
        *failure = error;
    return names;
}

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the empty
// prefix before a leading slash.
int makeFolders(const std::string& path, mode_t mode)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (::mkdir(path.substr(0, i).c_str(), mode) != 0 && errno != EEXIST)
                return errno;
        }
    }
    struct stat st { };
    // EEXIST above may also have meant a file, so the final path is checked. stat follows links,
    // so a link to a folder is accepted.
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// `created` tells the caller whether `to` was made by this call, even on failure: a partial copy
// is left in place.
int copyTree(const std::string& from, const std::string& to, bool* created)
{
    bool made = false;
    try {
        copyLevel(from, to, made);
    } catch (int error) {
        if (created)
            *created = made;
        return error;
    }
    if (created)
        *created = made;
    return 0;
}

int removeTreeAt(int dirFd, const std::string& name, bool evenReadOnly)
{
    int first = 0;
    removeIn(dirFd, name, evenReadOnly, first);
    return first;
}

std::uint64_t diskUsageAt(int dirFd, const std::string& name)
{
    // Shared by the whole walk, so hard links in different folders are still counted once.
    std::set<std::pair<dev_t, ino_t>> seen;
    return usageIn(dirFd, name, seen);
}

} // namespace common
