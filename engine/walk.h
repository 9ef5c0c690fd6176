#pragma once
// A parallel depth-first walk of several trees that never follows links.

#include <cstddef>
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

// Workers worth using here (hardware threads, bounded).
size_t walkWorkers();

} // namespace engine
