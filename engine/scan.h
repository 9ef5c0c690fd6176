#pragma once
// Folder listing, usage scan and the folder-size walk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api.h"

namespace engine {

struct Entry {
    std::string name;
    std::string path;
    bool isDir = false;
    int64_t size = 0;
    int64_t modTime = 0;
};

struct Usage {
    std::string root;
    int64_t totalBytes = 0;
    int64_t files = 0;
    std::optional<std::vector<Entry>> largest; // nullopt: no file counted
};

// The usage route's answer, keys in their fixed order.
Json toJson(const Entry& entry);
Json toJson(const Usage& usage);

// The folder's entries as the list route's JSON array (the `Entry` keys plus `isLink`,
// `linkTarget` and `broken`), folders first, then by name bytes; error text on failure.
// A link keeps its own size and time and is never followed further than its target's kind:
// `isDir` is true for a link to a folder. Written straight into the answer, not through Json:
// a listing holds up to hundreds of thousands of entries.
struct Listing {
    std::string json;
    std::string error; // non-empty: the folder could not be read
};
Listing listFolder(const std::string& folder);

// Joins a cleaned folder and a name with one "/".
std::string joinPath(const std::string& folder, const std::string& name);

void trim(std::vector<Entry>& list, size_t top);
Usage ScanUsage(const std::string& root, size_t top);
int64_t DirSize(const std::string& path);
// DirSize of each path, walked together on one pool of threads; same answers as one by one.
std::vector<int64_t> DirSizes(const std::vector<std::string>& paths);

void handleList(const httplib::Request& req, httplib::Response& res);
void handleUsage(const httplib::Request& req, httplib::Response& res);

} // namespace engine
