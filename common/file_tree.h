#pragma once
// Whole trees on the local file system, never through a link: a copy that makes links as
// links and never replaces anything, a removal through directory descriptors, and the disk
// space a tree uses. Also a folder made with its missing parents.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace common {

// The names in the folder open as `fd` ("." and ".." left out; the descriptor stays open
// and is not moved). `error`, when given, gets 0 or the errno value of a failed read.
std::vector<std::string> namesInFolder(int fd, int* error = nullptr);

// Creates `path` and its missing parents with `mode` (less the umask); an existing folder
// is kept. Returns 0, or the errno value of the failure (ENOTDIR when `path` is no folder).
int makeFolders(const std::string& path, mode_t mode);

// Copies the file, link (as a link), pipe or whole folder at `from` to `to`, creating every
// item exclusively (an existing `to` fails with EEXIST) and keeping modes and times. Returns
// 0 or the errno value of the first failure; `created` tells whether `to` itself was made,
// in which case whatever the copy left there is the caller's to remove.
int copyTree(const std::string& from, const std::string& to, bool* created = nullptr);

// Removes `name` in the folder open as `dirFd` and everything below it without following a
// link (a link is removed, never its target). With `evenReadOnly`, folders of the user's
// own that lack the owner's read, write or search bit get them first, so a read-only tree
// (a module cache) goes too. Goes on after a failure; returns 0 or the errno value of the
// first one. A missing item counts as removed.
int removeTreeAt(int dirFd, const std::string& name, bool evenReadOnly = false);

// The disk space used by `name` in `dirFd` and everything below it, in bytes (512-byte
// blocks, each inode counted once, links not followed: what `du -B1` reports). Entries
// that cannot be read count as nothing.
std::uint64_t diskUsageAt(int dirFd, const std::string& name);

} // namespace common
