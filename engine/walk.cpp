/*
 * Walks folders with a pool of threads that share one stack of pending folders. walkTrees reports
 * roots that are plain files itself, stacks the folder roots and then calls run, where the calling
 * thread works as worker 0 beside its helpers. Each worker takes a folder, reports its files, goes
 * down into one subfolder and shares the others. The walk ends when the stack is empty and no
 * worker is busy. Subtrees whose paths grow too long leave the stack and are walked by the worker
 * that met them.
 */
#include "walk.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include "deep_tree.h"

namespace engine {

namespace {

struct Folder {
    size_t root;
    std::string path;
};

class Walk {
public:
    // onFile is kept by reference, so the caller's function must outlive this object.
    Walk(size_t workers, const std::function<void(size_t, const WalkedFile&)>& onFile)
        : _workers(workers)
        , _onFile(onFile)
    {
    }

    // Takes no lock, so it may be called only before run starts the helpers.
    void add(Folder folder) { _queue.push_back(std::move(folder)); }

    void run()
    {
        if (_queue.empty())
            return;
        std::vector<std::thread> helpers;
        // Counts from 1 because the caller is worker 0: four workers mean three new threads.
        for (size_t w = 1; w < _workers; ++w)
            helpers.emplace_back([this, w] { work(w); });
        work(0);
        for (auto& t : helpers)
            t.join();
    }

private:
    void work(size_t worker)
    {
        std::vector<Folder> found;
        std::unique_lock lock(_mutex);
        for (;;) {
            // An empty queue alone is not the end, since a busy worker may still push subfolders.
            _wake.wait(lock, [&] { return !_queue.empty() || _busy == 0; });
            if (_queue.empty()) {
                _wake.notify_all();
                return;
            }
            Folder folder = std::move(_queue.back());
            _queue.pop_back();
            // Raised under the same lock as the pop; otherwise others could see an empty queue
            // with nobody busy and leave too early.
            ++_busy;
            lock.unlock();
            // Depth first: keep walking into the first subfolder found, share the rest.
            for (;;) {
                found.clear();
                readFolder(worker, folder, found);
                if (found.empty())
                    break;
                // With a, b and c found, this worker goes on into c and queues a and b.
                folder = std::move(found.back());
                found.pop_back();
                if (!found.empty()) {
                    std::lock_guard guard(_mutex);
                    for (auto& f : found)
                        _queue.push_back(std::move(f));
                    _wake.notify_all();
                }
            }
            lock.lock();
            --_busy;
            if (_busy == 0 && _queue.empty())
                _wake.notify_all();
        }
    }

    void readFolder(size_t worker, const Folder& folder, std::vector<Folder>& found)
    {
        const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        // On success the stream owns fd and closedir closes it; until then fd also serves the
        // fstatat calls.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // Keeps children of "/" from becoming "//name".
        const std::string prefix = folder.path == "/" ? std::string() : folder.path;
        struct stat st { };
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                // Anything neither folder nor regular becomes DT_LNK, which no branch below
                // handles.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            } else if (type == DT_REG) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
            }
            if (type == DT_DIR) {
                if (prefix.size() + std::strlen(name) + 1 < kLongPath)
                    found.push_back({ folder.root, prefix + "/" + name });
                else
                    walkDeep(worker, folder.root, fd, name, prefix + "/" + name);
            } else if (type == DT_REG && S_ISREG(st.st_mode)) {
                // The record only refers to the path, the name and st, which the next readdir or
                // fstatat may overwrite, so the callback must copy what it keeps.
                _onFile(worker, WalkedFile { folder.root, folder.path, name, st });
            }
        }
        ::closedir(dir);
    }

    // Paths this long are no longer opened whole: the subtree is walked here, through
    // descriptors, however deep it goes.
    static constexpr size_t kLongPath = PATH_MAX / 2;

    void walkDeep(size_t worker, size_t root, int parentFd, const char* name, std::string path)
    {
        // Opening relative to the parent's descriptor passes the kernel one short name, so the
        // length of the full path does not matter.
        common::UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            return;
        TreeHooks hooks;
        hooks.entry = [&](int dirFd, const std::string& folder, const char* entry) {
            struct stat st { };
            if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                _onFile(worker, WalkedFile { root, folder, entry, st });
        };
        visitTree(std::move(fd), std::move(path), hooks);
    }

    size_t _workers;
    const std::function<void(size_t, const WalkedFile&)>& _onFile;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Folder> _queue;
    size_t _busy = 0;
};

} // namespace

size_t walkWorkers()
{
    // The CPUs this process may run on (taskset, cgroups), not all the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    const size_t n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set))
                                                                   : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which becomes 1; 64 CPUs become 16.
    return std::clamp<size_t>(n, 1, 16);
}

void walkTrees(
    const std::vector<std::string>& roots, size_t workers, const std::function<void(size_t, const WalkedFile&)>& onFile)
{
    Walk walk(std::max<size_t>(workers, 1), onFile);
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& root = roots[i];
        struct stat st { };
        // lstat looks at the root itself, so a root that is a link is skipped.
        if (root.empty() || ::lstat(root.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walk.add({ i, root });
        } else if (S_ISREG(st.st_mode)) {
            const size_t slash = root.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                : slash == 0                                      ? std::string("/")
                                                                  : root.substr(0, slash);
            // "a.txt" gives folder "." and "/a.txt" gives "/". No helper runs yet, so using worker
            // 0 here cannot race with the walk.
            onFile(0, WalkedFile { i, folder, root.c_str() + (slash == std::string::npos ? 0 : slash + 1), st });
        }
    }
    walk.run();
}

} // namespace engine
