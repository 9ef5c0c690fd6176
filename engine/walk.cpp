#include "walk.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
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
    dev_t dev = 0; // the root's file system (measuring only)
};

// Whole 512-byte blocks as bytes, rounded up to whole KiB as du -k prints them.
int64_t wholeKiB(int64_t blocks)
{
    return (blocks + 1) / 2 * 1024;
}

class Walk {
public:
    Walk(size_t roots, size_t workers, const std::function<void(size_t, const WalkedFile&)>& onFile)
        : _workers(workers)
        , _onFile(onFile)
        , _stacks(roots)
        , _pending(new std::atomic<size_t>[roots])
    {
        for (size_t i = 0; i < roots; ++i)
            _pending[i] = 0;
    }

    // Measures allocated blocks instead of calling onFile; see measureTrees.
    void measure(const std::function<void(size_t, int64_t)>& onDone, const std::atomic<bool>& stop)
    {
        _onDone = &onDone;
        _stop = &stop;
        _blocks.reset(new std::atomic<int64_t>[_stacks.size()]);
        _finished.assign(_stacks.size(), false);
        for (size_t i = 0; i < _stacks.size(); ++i)
            _blocks[i] = 0;
    }
    void addBlocks(size_t root, int64_t blocks) { _blocks[root] += blocks; }
    void done(size_t root)
    {
        if (!_stop->load(std::memory_order_relaxed))
            (*_onDone)(root, wholeKiB(_blocks[root].load()));
        std::lock_guard guard(_mutex);
        _finished[root] = true;
        while (_first < _finished.size() && _finished[_first])
            ++_first;
        _wake.notify_all();
    }

    void add(Folder folder)
    {
        _pending[folder.root] = 1;
        _stacks[folder.root].push_back(std::move(folder));
        ++_queued;
    }

    void run()
    {
        if (_queued == 0)
            return;
        std::vector<std::thread> helpers;
        for (size_t w = 1; w < _workers; ++w)
            helpers.emplace_back([this, w] { work(w); });
        work(0);
        for (auto& t : helpers)
            t.join();
    }

private:
    // Whether a folder may be taken now (the caller holds the lock). Measuring, only the
    // first few unfinished roots are worked on, so the first of them ends early rather than
    // every root at once near the end.
    bool available()
    {
        if (_queued == 0)
            return false;
        while (_stacks[_lowest].empty())
            ++_lowest;
        return !_onDone || _lowest <= _first + kRootsAtOnce - 1;
    }
    static constexpr size_t kRootsAtOnce = 3;

    // The next folder of the first root that has one left (the caller holds the lock).
    Folder take()
    {
        Folder folder = std::move(_stacks[_lowest].back());
        _stacks[_lowest].pop_back();
        --_queued;
        return folder;
    }

    void work(size_t worker)
    {
        std::vector<Folder> found;
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [&] { return available() || _busy == 0; });
            if (!available()) {
                _wake.notify_all();
                return;
            }
            Folder folder = take();
            ++_busy;
            lock.unlock();
            // Depth first: keep walking into the first subfolder found, share the rest.
            for (;;) {
                const size_t root = folder.root;
                found.clear();
                readFolder(worker, folder, found);
                // A root is whole once none of its folders is waiting or being read.
                _pending[root] += found.size();
                if (_pending[root].fetch_sub(1) == 1 && _onDone)
                    done(root); // before this worker counts as idle: the walk waits for it
                if (found.empty())
                    break;
                folder = std::move(found.back());
                found.pop_back();
                if (!found.empty()) {
                    std::lock_guard guard(_mutex);
                    for (auto& f : found)
                        _stacks[root].push_back(std::move(f));
                    _queued += found.size();
                    _lowest = std::min(_lowest, root);
                    _wake.notify_all();
                }
            }
            lock.lock();
            --_busy;
            if (_busy == 0 && _queued == 0)
                _wake.notify_all();
        }
    }

    void readFolder(size_t worker, const Folder& folder, std::vector<Folder>& found)
    {
        if (_stop && _stop->load(std::memory_order_relaxed))
            return;
        const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const std::string prefix = folder.path == "/" ? std::string() : folder.path;
        const bool measuring = _onDone != nullptr;
        int64_t blocks = 0;
        struct stat st { };
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            if (measuring || type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
                if (measuring) {
                    if (st.st_dev != folder.dev)
                        continue; // another file system, not entered nor counted
                    if (type == DT_DIR || st.st_nlink < 2 || firstLink(folder.root, st))
                        blocks += st.st_blocks;
                }
            } else if (type == DT_REG) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
            }
            if (type == DT_DIR) {
                if (prefix.size() + std::strlen(name) + 1 < kLongPath)
                    found.push_back({ folder.root, prefix + "/" + name, folder.dev });
                else
                    walkDeep(worker, folder, fd, name, prefix + "/" + name);
            } else if (type == DT_REG && S_ISREG(st.st_mode) && !measuring) {
                _onFile(worker, WalkedFile { folder.root, folder.path, name, st });
            }
        }
        ::closedir(dir);
        if (measuring)
            addBlocks(folder.root, blocks);
    }

    // True the first time this root meets the file (device and inode) of a hard link.
    bool firstLink(size_t root, const struct stat& st)
    {
        std::lock_guard guard(_linksMutex);
        return _links.insert({ root, st.st_dev, st.st_ino }).second;
    }

    // Paths this long are no longer opened whole: the subtree is walked here, through
    // descriptors, however deep it goes. (Measuring, its folders are not checked for
    // another file system on the way down: what lies there is left out of the count.)
    static constexpr size_t kLongPath = PATH_MAX / 2;

    void walkDeep(size_t worker, const Folder& parent, int parentFd, const char* name, std::string path)
    {
        common::UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            return;
        const size_t root = parent.root;
        const bool measuring = _onDone != nullptr;
        int64_t blocks = 0;
        const auto count = [&](int dirFd, const char* entry) {
            struct stat st { };
            if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == parent.dev
                && (S_ISDIR(st.st_mode) || st.st_nlink < 2 || firstLink(root, st)))
                blocks += st.st_blocks;
        };
        TreeHooks hooks;
        hooks.entry = [&](int dirFd, const std::string& folder, const char* entry) {
            struct stat st { };
            if (measuring)
                count(dirFd, entry);
            else if (::fstatat(dirFd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                _onFile(worker, WalkedFile { root, folder, entry, st });
        };
        if (measuring)
            hooks.leave = [&](int dirFd, const std::string&, const std::string& folder) { count(dirFd, folder.c_str()); };
        visitTree(std::move(fd), std::move(path), hooks);
        if (measuring)
            addBlocks(root, blocks);
    }

    struct Link {
        size_t root;
        dev_t dev;
        ino_t ino;
        bool operator==(const Link&) const = default;
    };
    struct LinkHash {
        size_t operator()(const Link& l) const
        {
            return std::hash<ino_t>()(l.ino) ^ (std::hash<dev_t>()(l.dev) << 1) ^ (l.root << 7);
        }
    };

    size_t _workers;
    const std::function<void(size_t, const WalkedFile&)>& _onFile;
    const std::function<void(size_t, int64_t)>* _onDone = nullptr;
    const std::atomic<bool>* _stop = nullptr;
    std::unique_ptr<std::atomic<int64_t>[]> _blocks;
    std::mutex _mutex;
    std::condition_variable _wake;
    // Waiting folders, one stack per root: the first roots are worked on first.
    std::vector<std::vector<Folder>> _stacks;
    size_t _lowest = 0;
    size_t _queued = 0;
    std::vector<bool> _finished; // measuring: roots reported
    size_t _first = 0; // measuring: the first root not yet reported
    std::unique_ptr<std::atomic<size_t>[]> _pending;
    size_t _busy = 0;
    std::mutex _linksMutex;
    std::unordered_set<Link, LinkHash> _links;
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
    Walk walk(roots.size(), std::max<size_t>(workers, 1), onFile);
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& root = roots[i];
        struct stat st { };
        if (root.empty() || ::lstat(root.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walk.add({ i, root, st.st_dev });
        } else if (S_ISREG(st.st_mode)) {
            const size_t slash = root.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                : slash == 0                                      ? std::string("/")
                                                                  : root.substr(0, slash);
            onFile(0, WalkedFile { i, folder, root.c_str() + (slash == std::string::npos ? 0 : slash + 1), st });
        }
    }
    walk.run();
}

void measureTrees(const std::vector<std::string>& roots, size_t workers,
    const std::function<void(size_t, int64_t)>& onDone, const std::atomic<bool>& stop)
{
    const std::function<void(size_t, const WalkedFile&)> noFile;
    Walk walk(roots.size(), std::max<size_t>(workers, 1), noFile);
    walk.measure(onDone, stop);
    for (size_t i = 0; i < roots.size(); ++i) {
        struct stat st { };
        if (roots[i].empty() || ::lstat(roots[i].c_str(), &st) != 0) {
            walk.done(i);
        } else if (S_ISDIR(st.st_mode)) {
            walk.addBlocks(i, st.st_blocks);
            walk.add({ i, roots[i], st.st_dev });
        } else {
            walk.addBlocks(i, st.st_blocks);
            walk.done(i);
        }
    }
    walk.run();
}

} // namespace engine
