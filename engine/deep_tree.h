#pragma once
// A depth-first visit of a tree through directory descriptors, never following links and
// never holding more than a few descriptors open, so trees of any depth (paths far past
// PATH_MAX) are visited whole. A folder whose descriptor was given up is re-opened through
// ".." from its child and must still be the same folder (device and inode).

#include <cerrno>
#include <functional>
#include <string>

#include "common/unique_fd.h"

namespace engine {

struct TreeHooks {
    // Every folder, the top included, as soon as it is open and before it is read.
    std::function<void(int dirFd, const std::string& path)> opened;
    // Every entry that is not a folder, in the folder open as `dirFd` whose path is `folder`.
    std::function<void(int dirFd, const std::string& folder, const char* name)> entry;
    // A folder below the top, after everything inside it: `name` inside `parentFd`.
    std::function<void(int parentFd, const std::string& parent, const std::string& name)> leave;
    // A folder that could not be opened or read (errno value), or whose parent moved away.
    std::function<void(const std::string& path, int error)> failed;
};

// Visits everything below the open folder `top` (path `topPath`); at most `maxOpen`
// descriptors of it are held at once. False when the walk had to stop early because a
// folder could not be found again.
bool visitTree(common::UniqueFd top, std::string topPath, const TreeHooks& hooks, size_t maxOpen = 32);

} // namespace engine
