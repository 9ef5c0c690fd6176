/*
 * Walks a folder tree depth first with an explicit stack, so great depth uses up neither the call
 * stack nor descriptors. A folder is read completely first, handing non-folders to `entry`, and
 * then its subfolders are visited one by one, each followed by `leave`; the top folder gets no
 * `leave`. One shared path string grows on the way down and is cut back on the way up. Descriptors
 * closed on upper levels are regained through "..".
 */
#include "deep_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace engine {

using common::UniqueFd;

namespace {

struct Level {
    UniqueFd fd; // may be given up while deeper levels are open
    dev_t dev = 0;
    ino_t ino = 0;
    size_t pathLength = 0; // of the shared path string at this level
    std::string name; // inside the parent level
    std::vector<std::string> folders;
    size_t next = 0;
};

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// Returns false only when the way back up is lost. Other failures go to `failed` and the walk goes
// on, so even an unreadable top folder gives true.
bool visitTree(UniqueFd top, std::string topPath, const TreeHooks& hooks, size_t maxOpen)
{
    const auto fail = [&hooks](const std::string& where, int error) {
        if (hooks.failed)
            hooks.failed(where, error);
    };
    std::string path = std::move(topPath);
    std::vector<Level> stack;
    size_t open = 0;
    size_t oldestOpen = 0; // levels below this index hold no descriptor

    // Reads the folder open as `fd` into a new level; entries that are not folders are handed
    // on at once, folders are kept for later.
    const auto enter = [&](UniqueFd fd, std::string name) {
        Level level;
        struct stat st { };
        if (::fstat(fd.get(), &st) != 0) {
            fail(path, errno);
            return false;
        }
        // Remembered so that the climb back can recognise this folder after its descriptor was
        // closed.
        level.dev = st.st_dev;
        level.ino = st.st_ino;
        // Comes before reading, so the hook can still repair the folder's permissions.
        if (hooks.opened)
            hooks.opened(fd.get(), path);
        // closedir closes the descriptor it was given, so the listing uses a duplicate and `fd`
        // stays open for the subfolders.
        const int dupFd = ::dup(fd.get());
        DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
        if (!dir) {
            if (dupFd >= 0)
                ::close(dupFd);
            fail(path, errno);
            return false;
        }
        while (const dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat child { };
                isFolder = ::fstatat(fd.get(), n, &child, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(child.st_mode);
            }
            if (isFolder)
                level.folders.emplace_back(n);
            else if (hooks.entry)
                hooks.entry(fd.get(), path, n);
        }
        ::closedir(dir);
        level.fd = std::move(fd);
        level.pathLength = path.size();
        level.name = std::move(name);
        stack.push_back(std::move(level));
        ++open;
        // Closes the uppermost open levels first and never the one just entered. With `maxOpen` 2,
        // entering a third level closes level 0 and moves `oldestOpen` to 1.
        while (open > maxOpen && oldestOpen + 1 < stack.size()) {
            if (stack[oldestOpen].fd) {
                stack[oldestOpen].fd.reset();
                --open;
            }
            ++oldestOpen;
        }
        return true;
    };

    if (!enter(std::move(top), std::string()))
        return true;
    while (!stack.empty()) {
        Level& current = stack.back();
        if (current.next < current.folders.size()) {
            // Copied, because entering the child grows the stack and may invalidate `current`.
            const std::string name = current.folders[current.next++];
            const size_t back = current.pathLength;
            const int folderFd = current.fd.get();
            path += path == "/" ? name : "/" + name;
            UniqueFd child(::openat(folderFd, name.c_str(), kOpenFlags));
            if (!child) {
                const int error = errno;
                if (error != ENOENT && error != ELOOP && error != ENOTDIR)
                    fail(path, error);
                // The path is cut back before `entry` is called, since that hook expects the
                // holding folder's path and the name separately.
                path.resize(back);
                if ((error == ELOOP || error == ENOTDIR) && hooks.entry) // no longer a folder
                    hooks.entry(folderFd, path, name.c_str());
                continue;
            }
            if (!enter(std::move(child), name))
                path.resize(back);
            continue;
        }
        // Everything inside `current` is done: back up to its parent.
        if (stack.size() == 1)
            break;
        // Taken off the stack but kept alive, as its descriptor may be needed to open "..".
        Level done = std::move(stack.back());
        stack.pop_back();
        Level& parent = stack.back();
        if (!parent.fd) {
            UniqueFd up(::openat(done.fd.get(), "..", kOpenFlags));
            struct stat st { };
            // If the folder was moved meanwhile, ".." leads somewhere else; going on would run the
            // hooks in a foreign folder.
            if (!up || ::fstat(up.get(), &st) != 0 || st.st_dev != parent.dev || st.st_ino != parent.ino) {
                path.resize(parent.pathLength);
                fail(path, up ? ESTALE : errno);
                return false;
            }
            parent.fd = std::move(up);
            ++open;
            // Only the parent is open again; the levels above it are still closed.
            oldestOpen = stack.size() - 1;
        }
        done.fd.reset();
        --open;
        path.resize(parent.pathLength);
        if (hooks.leave)
            hooks.leave(parent.fd.get(), path, done.name);
    }
    return true;
}

} // namespace engine
