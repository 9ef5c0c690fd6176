/*
 * Streams the size of each item of a folder as lines of JSON. handleSizes reads the folder before
 * it commits to a 200, then its content provider starts a walker thread that calls measureTrees
 * and appends a line per measured item to a shared SizeLines. The provider's own thread waits on
 * that box, swaps the text out and writes it to the client. The finished flag ends the stream, and
 * the stop flag, set when a write fails, asks the walk to end early.
 */
#include "sizes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api.h"
#include "scan.h"
#include "walk.h"

namespace engine {

namespace {

struct FolderItem {
    std::string name;
    bool isDir = false;
};

// The folder's items (everything but "." and ".."), or the error text.
std::vector<FolderItem> readFolderItems(const std::string& folder, std::string& error)
{
    std::vector<FolderItem> items;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        error.assign("open ").append(folder).append(": ").append(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return items;
    }
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st { };
        // A link is not followed, and an item whose stat fails counts as no folder, but both are
        // still listed.
        const bool isDir = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        items.push_back({ name, isDir });
    }
    ::closedir(dir);
    return items;
}

// Lines of measured items, handed from the walk's threads to the one that writes the answer.
struct SizeLines {
    // Guards lines and finished; stop is atomic so that it can be set and read without this lock.
    std::mutex mutex;
    std::condition_variable ready;
    std::string lines;
    bool finished = false;
    std::atomic<bool> stop { false };
};

} // namespace

void handleSizes(const httplib::Request& req, httplib::Response& res)
{
    const auto path = cleanPath(req);
    if (!path) {
        writeError(res, 400, "path absoluto obrigatório");
        return;
    }
    std::string error;
    // The provider runs after handleSizes has returned, so it shares ownership of the items and
    // holds a copy of the folder instead of referring to locals.
    auto items = std::make_shared<std::vector<FolderItem>>(readFolderItems(*path, error));
    if (!error.empty()) {
        writeError(res, 400, error);
        return;
    }
    const std::string folder = *path;
    res.set_chunked_content_provider("application/x-ndjson", [folder, items](size_t, httplib::DataSink& sink) {
        auto box = std::make_shared<SizeLines>();
        // The walk runs on its own threads; this one only writes, and notices a client that
        // has gone when a write fails.
        std::thread walker([folder, items, box] {
            std::vector<std::string> roots;
            roots.reserve(items->size());
            // Items that are not folders are measured at once: they come out first.
            std::vector<size_t> order;
            for (size_t i = 0; i < items->size(); ++i)
                if (!(*items)[i].isDir)
                    order.push_back(i);
            for (size_t i = 0; i < items->size(); ++i)
                if ((*items)[i].isDir)
                    order.push_back(i);
            for (size_t i : order)
                roots.push_back(joinPath(folder, (*items)[i].name));
            measureTrees(roots, walkWorkers(),
                [&](size_t root, int64_t bytes) {
                    const FolderItem& item = (*items)[order[root]];
                    std::string line = "{\"name\":";
                    appendJSONString(line, item.name);
                    line += ",\"isDir\":";
                    appendJSONBool(line, item.isDir);
                    line += ",\"size\":";
                    appendJSONInt(line, bytes);
                    line += "}\n";
                    // The line is complete before the lock is taken, so the threads hold each
                    // other up only for the append.
                    std::lock_guard guard(box->mutex);
                    box->lines += line;
                    box->ready.notify_one();
                },
                box->stop);
            std::lock_guard guard(box->mutex);
            // Set after measureTrees has returned and under the same mutex, so no line can follow
            // it.
            box->finished = true;
            box->ready.notify_one();
        });
        bool ok = true;
        for (;;) {
            std::string out;
            bool finished = false;
            {
                std::unique_lock lock(box->mutex);
                // The time limit wakes this thread even when no item has been measured, so that a
                // client that left is noticed during a long walk.
                box->ready.wait_for(lock, std::chrono::milliseconds(250),
                    [&] { return box->finished || !box->lines.empty(); });
                // Text and flag are taken under one lock, so when finished is true, out holds all
                // that was left. The write happens after the lock is released, and a slow client
                // does not block the walk.
                out.swap(box->lines);
                finished = box->finished;
            }
            // Still walking: a blank line, whose failing write tells the client is gone.
            static constexpr char blank = '\n';
            // With no text and the walk finished there is nothing to send, and that counts as
            // written.
            const bool wrote = out.empty() ? finished || sink.write(&blank, 1) : sink.write(out.data(), out.size());
            if (!wrote) {
                ok = false;
                box->stop = true;
                break;
            }
            if (finished)
                break;
        }
        // Needed on the failure path too: destroying a thread that was not joined ends the
        // program. After a failed write the wait lasts until the walk reacts to stop.
        walker.join();
        if (ok)
            sink.done();
        return ok;
    });
}

} // namespace engine
