/*
 * Finds out whether Docker is present, how much space it takes and whether its daemon answers, and
 * frees space on request. A DockerLayout holds one platform's paths: dockerDataFolder gets the
 * data folder from it, and diskImage looks for the virtual disk in that folder. Each call of the
 * docker command takes its arguments from dockerArgs, which may point it at a rootless daemon.
 * GetDockerUsage and GetDockerInventory just read, while the two prune functions and
 * ResetDiskImage delete and answer with a status, an error text and the bytes freed. No state is
 * kept between calls, so each one looks at the system afresh.
 */
#include "docker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "disk.h"
#include "process.h"

namespace engine {

namespace {

// stat follows links, so a link whose target is gone counts as missing, and so does a path that
// stat cannot reach.
bool existsFollowing(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare name gives "."; without the special case for slash
// 0 the parent of "/a" would be empty.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Returns a view into `s`. Blank text must leave early, because substr throws when the start is
// npos.
std::string_view trimSpace(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n\v\f") - a + 1);
}

// Null for a missing key and for a value that is not an object; str and atoi accept that null, so
// calls can be chained without checks. The pointer goes into `object` and lasts no longer than it.
const Json* field(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The JSON document in the file at `path`; none when it cannot be read or decoded.
std::optional<Json> readJSONFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return decodeJSON(ss.str());
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
template <class T, class F> Json listOf(const std::vector<T>& list, F each)
{
    Json out = Json::array();
    for (const T& item : list)
        out.push_back(each(item));
    return out;
}

} // namespace

// A breakdown of null means that no category was read; GetDockerUsage leaves it so when the docker
// command fails or prints no usable row.
Json toJson(const DockerUsage& u)
{
    return {
        { "installed", u.installed },
        { "daemonRunning", u.daemonRunning },
        { "appRunning", u.appRunning },
        { "diskImagePath", u.diskImagePath },
        { "dataFolder", u.dataFolder },
        { "actualBytes", u.actualBytes },
        { "apparentBytes", u.apparentBytes },
        { "breakdown",
            !u.breakdown ? Json()
                         : listOf(*u.breakdown,
                             [](const DockerCategory& c) -> Json {
                                 return {
                                     { "type", c.type },
                                     { "totalCount", c.totalCount },
                                     { "activeCount", c.activeCount },
                                     { "sizeBytes", c.sizeBytes },
                                     { "reclaimableBytes", c.reclaimableBytes },
                                 };
                             }) },
        { "daemonHost", u.daemonHost },
        { "daemonProblem", u.daemonProblem },
        { "startCommand", u.startCommand },
    };
}

Json toJson(const DockerInventory& inv)
{
    return {
        { "images",
            listOf(inv.images,
                [](const DockerImage& i) -> Json {
                    return {
                        { "repository", i.repository },
                        { "tag", i.tag },
                        { "sizeBytes", i.sizeBytes },
                        { "containers", i.containers },
                        { "createdSince", i.createdSince },
                    };
                }) },
        { "containers",
            listOf(inv.containers,
                [](const DockerContainer& c) -> Json {
                    return { { "name", c.name }, { "image", c.image }, { "status", c.status },
                        { "sizeBytes", c.sizeBytes } };
                }) },
        { "volumes",
            listOf(inv.volumes,
                [](const DockerVolume& v) -> Json {
                    return { { "name", v.name }, { "sizeBytes", v.sizeBytes }, { "links", v.links } };
                }) },
        { "buildCacheBytes", inv.buildCacheBytes },
    };
}

// Settings, fallback folders and disk names are tried in the order given and the first that exists
// wins, so "vms/0/data" has to stand before its own parent "vms/0". Apart from the app markers and
// the bare names, the paths are relative to the home folder.
const DockerLayout& linuxDockerLayout()
{
    // There is one object for the whole run, and dockerStartCommand recognises it by address, so a
    // copy would not be taken for the Linux layout.
    static const DockerLayout layout {
        // Here Docker is its command: ~/.docker is left by logins and tools without one.
        { "/opt/docker-desktop" },
        {},
        { ".docker/desktop/settings-store.json", ".docker/desktop/settings.json" },
        { "diskPath", "dataFolder", "DataFolder" },
        { ".docker/desktop/vms/0/data", ".docker/desktop/vms/0", ".colima/default" },
        { "Docker.raw", "Docker.qcow2", "diffdisk" },
    };
    return layout;
}

// Unlike on Linux, a .docker or .colima folder in the home is enough here to count Docker as
// installed.
const DockerLayout& macosDockerLayout()
{
    static const DockerLayout layout {
        { "/Applications/Docker.app" },
        { ".docker", ".colima" },
        { "Library/Group Containers/group.com.docker/settings-store.json" },
        { "diskPath", "dataFolder", "DataFolder" },
        { "Library/Containers/com.docker.docker/Data/vms/0/data", "Library/Containers/com.docker.docker/Data/vms/0",
            ".colima/default" },
        { "Docker.raw", "Docker.qcow2", "diffdisk" },
    };
    return layout;
}

const DockerLayout& dockerLayout()
{
#ifdef __APPLE__
    return macosDockerLayout();
#else
    return linuxDockerLayout();
#endif
}

// Gives strings and numbers as text and the rest, null and booleans included, as "". The parsers
// can thus read a count in the same way whether it arrives as 5 or as "5".
std::string str(const Json* v)
{
    if (!v)
        return "";
    if (v->is_string())
        return v->get<std::string>();
    // is_number_integer is true for unsigned values too; they are left to the next test, since one
    // above INT64_MAX would not survive int64_t.
    if (v->is_number_integer() && !v->is_number_unsigned())
        return std::to_string(v->get<int64_t>());
    if (v->is_number_unsigned())
        return std::to_string(v->get<uint64_t>());
    if (v->is_number_float()) {
        char buf[512];
        // Fixed notation avoids an exponent, which the size and count readers would not take. The
        // largest double needs 309 digits, so the buffer has room.
        const auto r = std::to_chars(buf, buf + sizeof buf, v->get<double>(), std::chars_format::fixed);
        return r.ec == std::errc() ? std::string(buf, r.ptr) : "";
    }
    return "";
}

// The whole text must be a number: "12" gives 12, while "12 MB", "N/A", an overflow and a missing
// field give 0. A caller cannot tell those from a real 0.
int64_t atoi(const Json* v)
{
    const std::string s = str(v);
    int64_t n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() ? n : 0;
}

// One sign is enough: an application path, a marker in the home folder, or the command itself on
// the search path.
bool dockerInstalled(const std::string& home, const DockerLayout& layout)
{
    for (const auto& marker : layout.appMarkers)
        if (existsFollowing(marker))
            return true;
    for (const auto& rel : layout.homeMarkers)
        if (existsFollowing(home + "/" + rel))
            return true;
    return onSearchPath("docker");
}

bool dockerAppRunning()
{
    for (const char* pattern : { "com.docker.backend", "Docker Desktop" }) {
        // -f matches the whole command line. Linux keeps just 15 characters of a process name,
        // fewer than "com.docker.backend" has.
        const ToolResult r = runTool("pgrep", { "-f", pattern });
        if (r.ok && !trimSpace(r.out).empty())
            return true;
    }
    return false;
}

// Goes through the settings files, and through the keys within each, until a value leads to a
// folder that exists. A stale setting is passed over, and the fallback folders come last. An empty
// result means that none was found.
std::string dockerDataFolder(const std::string& home, const DockerLayout& layout)
{
    for (const auto& rel : layout.settingsFiles) {
        const auto settings = readJSONFile(home + "/" + rel);
        if (!settings || !settings->is_object())
            continue;
        for (const auto& key : layout.settingsKeys) {
            const std::string value = str(field(*settings, key.c_str()));
            if (value.empty())
                continue;
            // The setting may name the folder or the disk file in it: "/data/Docker.raw" is not a
            // folder, so "/data" is used.
            const std::string candidate = isFolder(value) ? value : parentOf(value);
            if (existsFollowing(candidate))
                return candidate;
        }
    }
    for (const auto& rel : layout.fallbackFolders)
        if (existsFollowing(home + "/" + rel))
            return home + "/" + rel;
    return "";
}

std::string diskImage(const std::string& folder, const DockerLayout& layout)
{
    // Without this test an empty folder would turn into a search for "/Docker.raw" at the root.
    if (folder.empty())
        return "";
    for (const auto& name : layout.diskNames)
        if (existsFollowing(folder + "/" + name))
            return folder + "/" + name;
    return "";
}

// du counts the blocks really taken, so a sparse disk image gives less here than its file length.
// Output of "1234", a tab and the path becomes 1234 * 1024 = 1263616. A missing path or a failed
// run gives 0.
int64_t duBytes(const std::string& path)
{
    if (!existsFollowing(path))
        return 0;
    // "--" so a path from Docker's settings can never be read as an option.
    const ToolResult r = runTool("du", { "-sk", "--", path });
    if (!r.ok)
        return 0;
    const std::string_view out = trimSpace(r.out);
    // Without white space this is npos, and substr then takes the whole text.
    const size_t end = out.find_first_of(" \t\r\n");
    const std::string_view first = out.substr(0, end);
    int64_t kib = 0;
    const auto res = std::from_chars(first.data(), first.data() + first.size(), kib);
    if (first.empty() || res.ec != std::errc() || res.ptr != first.data() + first.size())
        return 0;
    return kib > INT64_MAX / 1024 ? INT64_MAX : kib * 1024;
}

// Expects one JSON object per line, one for each category. A row with TotalCount "5", Active "2"
// and Size "1.5GB" gives 5, 2 and 1500000000. Lines that do not decode to an object are skipped,
// so warnings between the rows do no harm.
std::optional<std::vector<DockerCategory>> ParseSystemDF(std::string_view output)
{
    constexpr size_t kMaxLine = size_t(16) << 20;
    std::vector<DockerCategory> out;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        // The categories read before that line are still returned.
        if (end - start > kMaxLine)
            break; // a longer line ends the reading
        const std::string_view line = trimSpace(output.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] != '{')
            continue;
        const auto obj = decodeJSON(line);
        if (!obj || !obj->is_object())
            continue;
        DockerCategory c;
        c.type = str(field(*obj, "Type"));
        c.totalCount = atoi(field(*obj, "TotalCount"));
        c.activeCount = atoi(field(*obj, "Active"));
        c.sizeBytes = ParseHumanSize(str(field(*obj, "Size")));
        // Reclaimable can carry a share, as in "1.2GB (50%)"; ParseHumanSize takes the first size
        // and ignores the rest.
        c.reclaimableBytes = ParseHumanSize(str(field(*obj, "Reclaimable")));
        out.push_back(std::move(c));
    }
    // No row at all is reported as none rather than as an empty list, which toJson turns into
    // null.
    if (out.empty())
        return std::nullopt;
    return out;
}

// The verbose output is a single object on one line that holds all four lists. Whatever cannot be
// read leaves its part of the inventory empty.
DockerInventory ParseInventory(std::string_view output)
{
    DockerInventory inv;
    std::optional<Json> doc;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        const std::string_view line = trimSpace(output.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] != '{')
            continue;
        doc = decodeJSON(line);
        // The first line that starts with a brace decides, even when it does not decode; later
        // lines are not tried.
        break;
    }
    if (!doc || !doc->is_object())
        return inv;
    // A missing key, a value that is not an array and items that are not objects are passed over,
    // so the callbacks below can count on an object.
    const auto each = [&](const char* key, auto fn) {
        const Json* list = field(*doc, key);
        if (!list || !list->is_array())
            return;
        for (const auto& item : *list)
            if (item.is_object())
                fn(item);
    };
    each("Images", [&](const Json& o) {
        inv.images.push_back({ str(field(o, "Repository")), str(field(o, "Tag")), ParseHumanSize(str(field(o, "Size"))),
            atoi(field(o, "Containers")), str(field(o, "CreatedSince")) });
    });
    each("Containers", [&](const Json& o) {
        std::string name = str(field(o, "Names"));
        if (name.empty())
            name = str(field(o, "Name"));
        // A size such as "0B (virtual 77MB)" counts as 0, because the leftmost size is taken: the
        // container's own layer, without its image.
        inv.containers.push_back(
            { name, str(field(o, "Image")), str(field(o, "Status")), ParseHumanSize(str(field(o, "Size"))) });
    });
    each("Volumes", [&](const Json& o) {
        inv.volumes.push_back(
            { str(field(o, "Name")), ParseHumanSize(str(field(o, "Size"))), atoi(field(o, "Links")) });
    });
    // The cache entries are not kept one by one, just added up.
    each("BuildCache", [&](const Json& o) { inv.buildCacheBytes += ParseHumanSize(str(field(o, "Size"))); });
    // Largest first; the stable sort leaves images of equal size in Docker's order.
    std::stable_sort(
        inv.images.begin(), inv.images.end(), [](const auto& a, const auto& b) { return a.sizeBytes > b.sizeBytes; });
    std::stable_sort(
        inv.volumes.begin(), inv.volumes.end(), [](const auto& a, const auto& b) { return a.sizeBytes > b.sizeBytes; });
    return inv;
}

// Looks for the phrase in any letter case and reads the size right behind it: "Total reclaimed
// space: 1.5GB" gives 1500000000. If no size follows, the search goes on to the next occurrence,
// and without one the result is 0.
int64_t parseReclaimed(std::string_view output)
{
    static constexpr std::string_view phrase = "total reclaimed space:";
    // Adding on the left avoids `output.size() - phrase.size()`, which would wrap to a huge number
    // for a short output.
    for (size_t i = 0; i + phrase.size() <= output.size(); ++i) {
        bool hit = true;
        for (size_t k = 0; k < phrase.size() && hit; ++k)
            hit = std::tolower(static_cast<unsigned char>(output[i + k])) == phrase[k];
        if (!hit)
            continue;
        size_t at = i + phrase.size();
        // strchr also finds the terminator of its own list, so a NUL byte in the output would pass
        // as white space without the second test.
        while (at < output.size() && std::strchr(" \t\r\n\v\f", output[at]) && output[at])
            ++at;
        if (const auto m = matchHumanSize(output, at))
            return humanSizeBytes(*m);
    }
    return 0;
}

// Returns an address only for a rootless daemon that the docker command would not find by itself.
// An empty result leaves the choice to the command, with its environment, context or system
// socket.
std::string dockerHost(const std::string& home, const std::string& systemSocket)
{
    // Being set is enough, even to an empty value.
    if (std::getenv("DOCKER_HOST"))
        return "";
    if (const auto config = readJSONFile(home + "/.docker/config.json")) {
        const std::string context = str(field(*config, "currentContext"));
        // A context the user has chosen must win, and -H would override it.
        if (!context.empty() && context != "default")
            return "";
    }
    struct stat st { };
    // The system socket goes first, so a rootless daemon beside it is not used. Only its presence
    // is tested, not whether this user may connect.
    if (::stat(systemSocket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return "";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return "";
    const std::string rootless = std::string(runtime) + "/docker.sock";
    if (::stat(rootless.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return "unix://" + rootless;
    return "";
}

std::vector<std::string> dockerArgs(const std::string& home, std::vector<std::string> args)
{
    if (const std::string host = dockerHost(home); !host.empty())
        args.insert(args.begin(), { "-H", host });
    return args;
}

// Separates a daemon that refuses this user from the rest by the words in the message, in any
// letter case. Other errors are all reported as "stopped".
std::string daemonProblem(std::string_view error)
{
    std::string lower(error);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("permission denied") != std::string::npos ? "permission" : "stopped";
}

// Goes from the most specific setup to the most general: a rootless service of the user, then
// Docker Desktop, then the system service. A machine with both of the first two gets the rootless
// command.
std::string dockerStartCommand(const std::string& home, const DockerLayout& layout)
{
    const std::string config = [&home] {
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        return xdg && xdg[0] == '/' ? std::string(xdg) : home + "/.config";
    }();
    if (existsFollowing(config + "/systemd/user/docker.service") || onSearchPath("dockerd-rootless.sh"))
        return "systemctl --user start docker";
    for (const auto& marker : layout.appMarkers)
        if (existsFollowing(marker))
            return &layout == &linuxDockerLayout() ? "systemctl --user start docker-desktop" : "open -a Docker";
    return "sudo systemctl start docker";
}

DockerUsage GetDockerUsage(const std::string& home)
{
    DockerUsage u;
    // Without Docker the default record is returned and none of the tools below is run.
    if (!dockerInstalled(home))
        return u;
    u.installed = true;
    u.appRunning = dockerAppRunning();
    u.dataFolder = dockerDataFolder(home);
    u.diskImagePath = diskImage(u.dataFolder);
    if (!u.diskImagePath.empty()) {
        struct stat st { };
        // This is the file's length, the size the virtual disk may seem to have; actualBytes below
        // is what the data folder takes on the disk.
        if (::stat(u.diskImagePath.c_str(), &st) == 0)
            u.apparentBytes = st.st_size;
    }
    if (!u.dataFolder.empty())
        u.actualBytes = duBytes(u.dataFolder);
    u.daemonHost = dockerHost(home);
    const ToolResult r = runTool("docker", dockerArgs(home, { "system", "df", "--format", "{{json .}}" }));
    // Success of the command is the proof that the daemon runs. The breakdown can still be none if
    // no row could be read.
    if (r.ok) {
        u.daemonRunning = true;
        u.breakdown = ParseSystemDF(r.out);
    } else {
        // Error and output are both searched, so the permission message is found in either.
        u.daemonProblem = daemonProblem(r.error + "\n" + r.out);
        u.startCommand = dockerStartCommand(home);
    }
    return u;
}

// A failed command gives the same empty inventory as a Docker with nothing in it; GetDockerUsage
// is where the reason shows.
DockerInventory GetDockerInventory(const std::string& home)
{
    const ToolResult r = runTool("docker", dockerArgs(home, { "system", "df", "-v", "--format", "{{json .}}" }));
    return r.ok ? ParseInventory(r.out) : DockerInventory {};
}

DockerResult PruneDocker(const std::string& home)
{
    // -f skips the confirmation question, which nobody could answer here. The longer limit is
    // there because deleting many layers takes time.
    const ToolResult r = runTool("docker", dockerArgs(home, { "system", "prune", "-f" }), kLongToolTimeLimit);
    if (!r.ok)
        return { 500, r.error, 0 };
    return { 200, "", parseReclaimed(r.out) };
}

// Tries the usual phrase first. When that gives 0, it looks for a line that begins with "Total:",
// so "Total:", a tab and "1.2GB" give 1200000000.
int64_t parseBuilderReclaimed(std::string_view output)
{
    if (const int64_t reclaimed = parseReclaimed(output))
        return reclaimed;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        const std::string_view line = trimSpace(output.substr(start, end - start));
        start = end + 1;
        // The line is already trimmed, so indentation does not matter, but letter case does. A
        // bare "Total:" has nothing to read and is skipped.
        if (line.size() > 6 && line.substr(0, 6) == "Total:") {
            size_t at = 6;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            if (const auto m = matchHumanSize(line, at))
                return humanSizeBytes(*m);
        }
    }
    return 0;
}

// Works like PruneDocker but limits itself to the build cache, and reads the result with the
// parser that also knows the "Total:" line.
DockerResult PruneBuildCache(const std::string& home)
{
    const ToolResult r = runTool("docker", dockerArgs(home, { "builder", "prune", "-f" }), kLongToolTimeLimit);
    if (!r.ok)
        return { 500, r.error, 0 };
    return { 200, "", parseBuilderReclaimed(r.out) };
}

// Deletes the virtual disk and with it the images, containers and volumes stored inside. It
// refuses with 409 while the app runs, before anything is looked up, since the app would still
// have the file in use.
DockerResult ResetDiskImage(const std::string& home)
{
    if (dockerAppRunning())
        return { 409, errDockerRunning, 0 };
    const std::string folder = dockerDataFolder(home);
    const std::string image = diskImage(folder);
    if (image.empty())
        return { 500, "disco virtual do Docker não encontrado", 0 };
    // Has to be measured before the removal, as duBytes gives 0 for a path that is gone.
    const int64_t freed = duBytes(image);
    // Goes through all the known names, not just the one diskImage found, so a disk left in
    // another format goes too.
    for (const auto& name : dockerLayout().diskNames) {
        const std::string path = folder + "/" + name;
        if (!existsFollowing(path))
            continue;
        // The first failure ends the work with the path and the system's reason; files removed
        // before it stay removed.
        if (std::remove(path.c_str()) != 0)
            return { 500, "remove " + path + ": " + std::strerror(errno), 0 };
    }
    return { 200, "", freed };
}

} // namespace engine
