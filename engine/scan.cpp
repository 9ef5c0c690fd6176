#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api.h"
#include "walk.h"

namespace engine {

void appendJSON(std::string& out, const Entry& e)
{
    out += "{\"name\":";
    appendJSONString(out, e.name);
    out += ",\"path\":";
    appendJSONString(out, e.path);
    out += ",\"isDir\":";
    appendJSONBool(out, e.isDir);
    out += ",\"size\":";
    appendJSONInt(out, e.size);
    out += ",\"modTime\":";
    appendJSONInt(out, e.modTime);
    out += '}';
}

void appendJSON(std::string& out, const Usage& u)
{
    out += "{\"root\":";
    appendJSONString(out, u.root);
    out += ",\"totalBytes\":";
    appendJSONInt(out, u.totalBytes);
    out += ",\"files\":";
    appendJSONInt(out, u.files);
    out += ",\"largest\":";
    if (!u.largest) {
        out += "null";
    } else {
        out += '[';
        for (size_t i = 0; i < u.largest->size(); ++i) {
            if (i)
                out += ',';
            appendJSON(out, (*u.largest)[i]);
        }
        out += ']';
    }
    out += '}';
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

Listing listFolder(const std::string& folder)
{
    Listing listing;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        listing.error = "open " + folder + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return listing;
    }
    struct Raw {
        std::string name;
        unsigned char type;
    };
    std::vector<Raw> raw;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        raw.push_back({ n, e->d_type });
    }
    listing.entries.reserve(raw.size());
    struct stat st { };
    for (auto& r : raw) {
        if (::fstatat(fd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished
        Entry e;
        e.isDir = r.type == DT_UNKNOWN ? S_ISDIR(st.st_mode) : r.type == DT_DIR;
        e.path = joinPath(folder, r.name);
        e.name = std::move(r.name);
        e.size = st.st_size;
        e.modTime = st.st_mtim.tv_sec;
        listing.entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name < b.name;
    });
    return listing;
}

void trim(std::vector<Entry>& list, size_t top)
{
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.size > b.size; });
    if (list.size() > top)
        list.resize(top);
}

Usage ScanUsage(const std::string& root, size_t top)
{
    struct Part {
        int64_t bytes = 0;
        int64_t files = 0;
        std::vector<Entry> list;
        int64_t floor = -1; // with `top` entries kept, smaller files can never rank
    };
    const size_t workers = walkWorkers();
    std::vector<Part> parts(workers);
    walkTrees({ root }, workers, [&parts, top](size_t w, const WalkedFile& f) {
        Part& p = parts[w];
        p.bytes += f.st.st_size;
        p.files += 1;
        if (f.st.st_size < p.floor)
            return;
        p.list.push_back({ f.name, joinPath(f.folder, f.name), false, f.st.st_size, f.st.st_mtim.tv_sec });
        if (p.list.size() > 4 * top) {
            trim(p.list, top);
            p.floor = p.list.empty() ? -1 : p.list.back().size;
        }
    });
    Usage usage;
    usage.root = root;
    std::vector<Entry> all;
    for (auto& p : parts) {
        usage.totalBytes += p.bytes;
        usage.files += p.files;
        for (auto& e : p.list)
            all.push_back(std::move(e));
    }
    trim(all, top);
    if (usage.files > 0)
        usage.largest = std::move(all);
    return usage;
}

std::vector<int64_t> DirSizes(const std::vector<std::string>& paths)
{
    const size_t workers = walkWorkers();
    std::vector<std::vector<int64_t>> parts(workers, std::vector<int64_t>(paths.size(), 0));
    walkTrees(paths, workers, [&parts](size_t w, const WalkedFile& f) { parts[w][f.root] += f.st.st_size; });
    std::vector<int64_t> sizes(paths.size(), 0);
    for (const auto& p : parts)
        for (size_t i = 0; i < sizes.size(); ++i)
            sizes[i] += p[i];
    return sizes;
}

int64_t DirSize(const std::string& path)
{
    return DirSizes({ path })[0];
}

void handleList(const httplib::Request& req, httplib::Response& res)
{
    const auto path = cleanPath(req);
    if (!path) {
        writeError(res, 400, "path absoluto obrigatório");
        return;
    }
    Listing listing = listFolder(*path);
    if (!listing.error.empty()) {
        writeError(res, 400, listing.error);
        return;
    }
    std::string out;
    out.reserve(listing.entries.size() * 128 + 2);
    out += '[';
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        if (i)
            out += ',';
        appendJSON(out, listing.entries[i]);
    }
    out += ']';
    writeJSON(res, 200, std::move(out));
}

void handleUsage(const httplib::Request& req, httplib::Response& res)
{
    const auto path = cleanPath(req);
    if (!path) {
        writeError(res, 400, "path absoluto obrigatório");
        return;
    }
    const std::string topText = req.get_param_value("top");
    long long top = 0;
    const auto r = std::from_chars(topText.data(), topText.data() + topText.size(), top);
    if (r.ec != std::errc() || r.ptr != topText.data() + topText.size() || top <= 0)
        top = 20;
    std::string out;
    appendJSON(out, ScanUsage(*path, static_cast<size_t>(std::min<long long>(top, 1LL << 40))));
    writeJSON(res, 200, std::move(out));
}

} // namespace engine
