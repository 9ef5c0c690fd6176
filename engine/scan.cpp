/*
 * Lists one folder and adds up file sizes under whole trees. listFolder reads the names first,
 * stats them on several threads when there are many, sorts the rows and writes the JSON text
 * itself. ScanUsage and DirSizes both give walkTrees a callback that adds to the slot of the
 * worker number it receives, so they take no lock, and they merge the slots after the walk.
 * handleList and handleUsage check the path and turn these results into replies.
 */
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api.h"
#include "walk.h"

namespace engine {

Json toJson(const Entry& e)
{
    return {
        { "name", e.name },
        { "path", e.path },
        { "isDir", e.isDir },
        { "size", e.size },
        { "modTime", e.modTime },
    };
}

Json toJson(const Usage& u)
{
    // Stays a JSON null when largest is absent, so a scan that counted no file answers null and
    // not an empty array.
    Json largest;
    if (u.largest) {
        largest = Json::array();
        for (const Entry& e : *u.largest)
            largest.push_back(toJson(e));
    }
    return {
        { "root", u.root },
        { "totalBytes", u.totalBytes },
        { "files", u.files },
        { "largest", std::move(largest) },
    };
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "etc" give "/etc", not "//etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

namespace {

// One entry of a folder being listed: its name lives in a shared buffer.
struct Row {
    // An offset and not a pointer, because the shared buffer may move while names are still being
    // appended.
    uint32_t nameAt = 0;
    uint32_t nameLength = 0;
    unsigned char type = DT_UNKNOWN;
    bool found = false;
    bool isDir = false; // for a link: whether its target is a folder
    bool isLink = false;
    bool broken = false; // a link whose target cannot be reached
    int64_t size = 0;
    int64_t modTime = 0;
    std::string linkTarget; // the link's text, as stored
};

// The text a link holds, however long.
std::string readLinkAt(int fd, const char* name, size_t hint)
{
    std::string text(std::max<size_t>(hint, 64), '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(fd, name, text.data(), text.size());
        if (n < 0)
            return {};
        // readlinkat cuts a long text without reporting it, so a result that fills the buffer may
        // be incomplete. Only a shorter one is accepted; otherwise the buffer doubles, say from 64
        // to 128 bytes, and the link is read again.
        if (size_t(n) < text.size()) {
            text.resize(size_t(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Metadata of rows [begin, end) of the folder open as `fd`.
void statRows(int fd, const std::string& names, std::vector<Row>& rows, size_t begin, size_t end)
{
    struct stat st { };
    for (size_t i = begin; i < end; ++i) {
        // Several threads run this on the same vector without a lock, which holds only because
        // their ranges do not overlap and names is no longer changed.
        Row& r = rows[i];
        if (::fstatat(fd, names.data() + r.nameAt, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished
        r.found = true;
        // The folder read normally gives the kind already; DT_UNKNOWN means the file system did
        // not say, and then the stat decides.
        r.isDir = r.type == DT_UNKNOWN ? S_ISDIR(st.st_mode) : r.type == DT_DIR;
        r.size = st.st_size;
        r.modTime = st.st_mtim.tv_sec;
        if (S_ISLNK(st.st_mode)) {
            // Size and time stay the link's own; only the kind comes from the target.
            r.isLink = true;
            // A link's st_size is normally the length of its text. The extra byte lets a complete
            // read come out shorter than the buffer, so one call is enough.
            r.linkTarget = readLinkAt(fd, names.data() + r.nameAt, size_t(st.st_size) + 1);
            struct stat target { };
            // Without the no-follow flag the call goes through the link, so it fails when the
            // target is missing or the links form a loop.
            r.broken = ::fstatat(fd, names.data() + r.nameAt, &target, 0) != 0;
            r.isDir = !r.broken && S_ISDIR(target.st_mode);
        }
    }
}

} // namespace

Listing listFolder(const std::string& folder)
{
    Listing listing;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        // The text is built before close, which could overwrite errno. A successful fdopendir
        // takes over fd, so close is needed only when that call failed.
        listing.error = "open " + folder + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return listing;
    }
    // Read once into one compact buffer; the metadata is taken in parallel for large folders.
    std::string names;
    std::vector<Row> rows;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        const size_t length = std::strlen(n);
        Row r;
        // Taken before the append, so it marks where this name starts: "ab" and then "c" get
        // offsets 0 and 3, the NUL included.
        r.nameAt = uint32_t(names.size());
        r.nameLength = uint32_t(length);
        r.type = e->d_type;
        rows.push_back(r);
        names.append(n, length + 1); // NUL-terminated for fstatat
    }
    // One worker, plus one for each full 4096 rows, up to walkWorkers(): 4095 rows give 1, 10000
    // give 3.
    const size_t workers = std::min(walkWorkers(), rows.size() / 4096 + 1);
    if (workers <= 1) {
        statRows(fd, names, rows, 0, rows.size());
    } else {
        std::vector<std::thread> helpers;
        // Neighbouring shares use the same boundary formula, so no row is missed or taken twice:
        // 10000 rows over 3 workers split at 3333 and 6666. The calling thread takes the first
        // share itself.
        for (size_t w = 1; w < workers; ++w)
            helpers.emplace_back(
                [&, w] { statRows(fd, names, rows, rows.size() * w / workers, rows.size() * (w + 1) / workers); });
        statRows(fd, names, rows, 0, rows.size() / workers);
        // The helpers stat through fd and write into rows, so they must end before closedir and
        // before the rows are erased and sorted.
        for (auto& t : helpers)
            t.join();
    }
    ::closedir(dir);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return !r.found; }), rows.end());
    const auto nameOf = [&names](const Row& r) { return std::string_view(names.data() + r.nameAt, r.nameLength); };
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return nameOf(a) < nameOf(b);
    });
    // Written straight into the answer, sized up front.
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    // Only a reservation: too low a guess costs a reallocation, not a wrong answer. The name
    // counts twice because it appears alone and again in the path.
    size_t estimate = 3;
    for (const Row& r : rows)
        estimate += 144 + 2 * size_t(r.nameLength + r.linkTarget.size()) + prefix.size();
    std::string& out = listing.json;
    out.reserve(estimate);
    out += '[';
    std::string path = prefix;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (i)
            out += ',';
        out += "{\"name\":";
        appendJSONString(out, nameOf(r));
        out += ",\"path\":";
        path.resize(prefix.size());
        path += nameOf(r);
        appendJSONString(out, path);
        out += ",\"isDir\":";
        appendJSONBool(out, r.isDir);
        out += ",\"size\":";
        appendJSONInt(out, r.size);
        out += ",\"modTime\":";
        appendJSONInt(out, r.modTime);
        out += ",\"isLink\":";
        appendJSONBool(out, r.isLink);
        out += ",\"linkTarget\":";
        appendJSONString(out, r.linkTarget);
        out += ",\"broken\":";
        appendJSONBool(out, r.broken);
        out += '}';
    }
    out += ']';
    return listing;
}

void trim(std::vector<Entry>& list, size_t top)
{
    // Leaves the largest first, so the last entry kept is the smallest; ScanUsage takes its floor
    // from there. Files of equal size come in no fixed order.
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
        // The file is already in the totals. Below the floor it has at least top larger files in
        // this part alone, so it cannot reach the final list.
        if (f.st.st_size < p.floor)
            return;
        p.list.push_back({ f.name, joinPath(f.folder, f.name), false, f.st.st_size, f.st.st_mtim.tv_sec });
        // Sorting waits until the list has grown well past top: with top 20, the 81st entry
        // triggers a cut back to 20, and the 20th size becomes the floor.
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
    // Merging the parts loses nothing, because a file among the overall largest is also among the
    // largest of its own part.
    trim(all, top);
    if (usage.files > 0)
        usage.largest = std::move(all);
    return usage;
}

std::vector<int64_t> DirSizes(const std::vector<std::string>& paths)
{
    const size_t workers = walkWorkers();
    // One row of sums per worker and one column per path; f.root picks the column.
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
    writeJSON(res, 200, std::move(listing.json));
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
    // Missing text, "5x", "-3", "0" and a number too large for long long all fall back to 20
    // instead of giving an error.
    if (r.ec != std::errc() || r.ptr != topText.data() + topText.size() || top <= 0)
        top = 20;
    // The upper bound keeps 4 * top in ScanUsage from overflowing a 64-bit size_t.
    writeJSON(res, 200, toJson(ScanUsage(*path, static_cast<size_t>(std::min<long long>(top, 1LL << 40)))));
}

} // namespace engine
