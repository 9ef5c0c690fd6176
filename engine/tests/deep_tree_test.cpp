// Trees deeper than any path can name, and deeper than the descriptors a process may hold:
// their size is measured and their removal complete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "harness.h"

using namespace enginetest;

namespace {

struct Chain {
    int64_t bytes = 0;
    size_t pathLength = 0;
};

// `depth` nested folders with names of `nameLength` bytes under `root`/`top`; every
// `every` levels (and at the bottom) a file of a few bytes.
Chain makeChain(const std::string& root, const std::string& top, int depth, size_t nameLength, int every)
{
    Chain chain;
    chain.pathLength = root.size() + top.size() + 1;
    // Every call works relative to an open folder, since the whole path soon passes PATH_MAX and
    // could not be handed to a system call. Only the current level stays open: the parent is
    // closed as soon as the child has been opened.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name = top;
    for (int level = 0; level < depth && fd >= 0; ++level) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0)
            break;
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (level % every == 0 || level == depth - 1) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // File sizes vary with the level, from 1 to 90 bytes: level 250 gives 250 % 90 + 1 =
            // 71.
            const std::string data(size_t(level % 90 + 1), 'x');
            if (file >= 0 && ::write(file, data.data(), data.size()) == ssize_t(data.size()))
                chain.bytes += int64_t(data.size());
            ::close(file);
        }
        // The level number is padded with n to nameLength bytes: level 7 with length 8 gives
        // 7nnnnnnn. nameLength must not be below the digit count of the level, or the unsigned
        // subtraction wraps.
        name = std::to_string(level) + std::string(nameLength - std::to_string(level).size(), 'n');
        chain.pathLength += nameLength + 1;
    }
    ::close(fd);
    return chain;
}

// Failures come back negative so that they can't equal a byte count: -1 when the reply is no JSON
// array, -2 when no item has the name.
int64_t scannedSize(const Engine& engine, const std::string& name)
{
    const auto items = engine.get("/api/v1/cleanup/scan?target=user-caches").json();
    if (!items || !items->is_array())
        return -1;
    for (const auto& item : *items) {
        if (item["name"] == name)
            return item["sizeBytes"].get<int64_t>();
    }
    return -2;
}

// lstat doesn't follow links, so a dangling link still counts as present, and so does a path that
// fails with an error other than ENOENT.
bool gone(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

} // namespace

TEST(DeepTrees, FiveThousandLevelsPastPathMaxAreMeasuredAndRemoved)
{
    Engine engine;
    const std::string cache = engine.cacheDir();
    ::mkdir(cache.c_str(), 0700);
    const Chain chain = makeChain(cache, "deep", 5000, 200, 250);
    // Catches a chain cut short by a failed mkdirat: 5000 levels of 201 bytes give more than
    // 1005000, against 200 * 4096 = 819200 on Linux.
    ASSERT_GT(chain.pathLength, size_t(200 * PATH_MAX));
    EXPECT_EQ(scannedSize(engine, "deep"), chain.bytes);
    const Reply r
        = engine.post("/api/v1/cleanup/remove", Json { { "path", cache + "/deep" }, { "permanent", true } }.dump());
    EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
    EXPECT_TRUE(gone(cache + "/deep"));
}

TEST(DeepTrees, MoreLevelsThanTheEngineMayOpenDescriptors)
{
    Engine::Options options;
    options.maxOpenFiles = 1024;
    Engine engine(options);
    const std::string cache = engine.cacheDir();
    ::mkdir(cache.c_str(), 0700);
    // 1100 levels exceed the limit of 1024, so a walk that holds one descriptor per level would
    // run out before it reaches the bottom file.
    const Chain chain = makeChain(cache, "deep", 1100, 8, 100);
    EXPECT_EQ(scannedSize(engine, "deep"), chain.bytes);
    const Reply r
        = engine.post("/api/v1/cleanup/remove", Json { { "path", cache + "/deep" }, { "permanent", true } }.dump());
    EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
    EXPECT_TRUE(gone(cache + "/deep"));
}
