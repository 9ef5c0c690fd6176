#pragma once
// A parallel depth-first walk of several trees that never follows links.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace engine {

// One regular file met by the walk: which root it lies under, its folder and name, its
// metadata (read without following links).
struct WalkedFile {
    size_t root;
    const std::string& folder;
    const char* name;
    const struct stat& st;
};

// Calls onFile(worker, file) for every regular file at or below each root. Unreadable
// folders are skipped, links and special files contribute nothing. `worker` is in
// [0, workers) and lets the caller keep per-thread totals without locks.
void walkTrees(const std::vector<std::string>& roots, size_t workers,
    const std::function<void(size_t worker, const WalkedFile&)>& onFile);

// What `du -sxk` reports for each root, measured on one pool of threads: the blocks
// allocated to the root and to everything below it (folders, links and special files
// included), a file with several hard links once per root, links never followed, nothing
// on another file system than the root's. Calls onDone(root, bytes) once per root, from any
// thread, as soon as that root is measured whole (bytes rounded up to whole KiB, 0 for a
// root that cannot be examined). Roots are worked on in their order, so the first finish
// early. Once `stop` is set the walk winds down and reports nothing more.
void measureTrees(const std::vector<std::string>& roots, size_t workers,
    const std::function<void(size_t root, int64_t bytes)>& onDone, const std::atomic<bool>& stop);

// Workers worth using here (hardware threads, bounded).
size_t walkWorkers();

} // namespace engine
