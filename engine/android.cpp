/*
 * Finds the Android virtual devices and SDK system images on disk, and moves a device to the
 * Trash. Listing reads the .ini files in the AVD home, follows each to its device folder, merges
 * that folder's config.ini, pairs devices with images by API level, tag and ABI, and sizes them
 * all in one shared walk. Removal starts from the name alone and resolves the folder by the same
 * .ini rules, then checks its shape and its locks before moving anything. No state is kept between
 * calls. Files that cannot be read count as empty text, so a damaged device is still listed, with
 * blank fields.
 */
#include "android.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/errno_text.h"
#include "common/lexical_path.h"
#include "common/trash.h"
#include "common/unique_fd.h"
#include "walk.h"

namespace engine {

namespace {

// A variable set to the empty string counts as unset, so callers need a single emptiness test.
std::string envText(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : "";
}

// stat follows links, so a link to a folder passes here; TrashDevice uses lstat because it must
// refuse one.
bool isFolderAt(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads at most `most` bytes and drops the rest; a file that cannot be opened gives "", the same
// as an empty one. The buffer starts at full size and gcount() cuts it to what was really read.
std::string readSmall(const std::string& path, size_t most = 1 << 20)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    std::string text(most, '\0');
    in.read(text.data(), std::streamsize(most));
    text.resize(size_t(in.gcount()));
    return text;
}

// Also strips "\r", so files with CRLF line ends parse. In "  34 \r\n" the first kept index is 2
// and the last is 3, so 3 - 2 + 1 = 2 characters remain: "34".
std::string trimmedText(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return "";
    return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// The first match wins when a key repeats. A missing key and an empty value look the same to the
// caller.
std::string iniValue(const std::vector<std::pair<std::string, std::string>>& ini, const std::string& key)
{
    for (const auto& [k, v] : ini)
        if (k == key)
            return v;
    return "";
}

// readdir promises no order, so sorting keeps listings repeatable. A path that cannot be opened as
// a folder gives an empty list, which lets callers pass plain files and missing folders.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// TrashDevice takes the text after the last slash as the entry's name, which would be empty for
// "X.avd/". The root "/" itself is kept.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "system-images/android-34/google_apis/x86_64/" → ("34", "google_apis", "x86_64").
void readSysdir(const std::string& sysdir, std::string& api, std::string& tag, std::string& abi)
{
    // Empty parts are dropped, so a trailing or doubled slash changes nothing. The outputs are
    // written only when the shape matches; otherwise they keep what the caller had.
    std::vector<std::string> parts;
    std::stringstream ss(sysdir);
    for (std::string p; std::getline(ss, p, '/');)
        if (!p.empty())
            parts.push_back(p);
    if (parts.size() >= 4 && parts[0] == "system-images") {
        if (parts[1].rfind("android-", 0) == 0)
            api = parts[1].substr(8);
        tag = parts[2];
        abi = parts[3];
    }
}

// Whether the lock at `path` names a process that no longer exists.
bool staleLock(const std::string& path)
{
    struct stat st { };
    // A lock that has gone since deviceRunning listed the folder holds nothing.
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    // Stays empty for links and other kinds of entry, which then count as held.
    std::string text;
    if (S_ISDIR(st.st_mode))
        text = readSmall(path + "/pid", 64);
    else if (S_ISREG(st.st_mode))
        text = readSmall(path, 64);
    const std::string pid = trimmedText(text);
    // Nine digits at most keep the number inside a 32-bit pid_t (999999999 < 2147483647), so the
    // cast below cannot turn it negative, which kill would read as a process group.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
        return false; // names no process: assume it is held
    // Signal 0 delivers nothing and only tests that the process exists. EPERM means it exists but
    // belongs to someone else, so only ESRCH proves the lock stale.
    return ::kill(::pid_t(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

// The device folder the .ini names: path=, else path.rel= from the avd home's parent, else
// NAME.avd beside the .ini.
std::string deviceFolder(const std::string& avdHome, const std::string& name,
    const std::vector<std::pair<std::string, std::string>>& ini)
{
    // A relative path= is passed over, since its meaning would depend on the working directory.
    if (const std::string path = iniValue(ini, "path"); !path.empty() && path[0] == '/')
        return withoutTrailingSlash(path);
    // With the avd home /h/.android/avd, path.rel=avd/P.avd gives /h/.android/avd/P.avd.
    if (const std::string rel = iniValue(ini, "path.rel"); !rel.empty() && rel[0] != '/')
        return withoutTrailingSlash(common::parentOf(avdHome) + "/" + rel);
    return avdHome + "/" + name + ".avd";
}

// Walks level/tag/abi below system-images. Tags need no folder test of their own, because namesIn
// finds nothing inside a plain file.
std::vector<AndroidImage> listImages(const std::string& sdk)
{
    std::vector<AndroidImage> images;
    if (sdk.empty())
        return images;
    const std::string base = sdk + "/system-images";
    for (const auto& level : namesIn(base)) {
        if (!isFolderAt(base + "/" + level))
            continue;
        for (const auto& tag : namesIn(base + "/" + level)) {
            for (const auto& abi : namesIn(base + "/" + level + "/" + tag)) {
                const std::string rel = "system-images/" + level + "/" + tag + "/" + abi;
                if (!isFolderAt(sdk + "/" + rel))
                    continue;
                AndroidImage image;
                image.path = rel;
                readSysdir(rel, image.apiLevel, image.tag, image.abi);
                // A level folder without the "android-" prefix leaves apiLevel empty, so its whole
                // name stands in.
                if (image.apiLevel.empty())
                    image.apiLevel = level;
                images.push_back(std::move(image));
            }
        }
    }
    return images;
}

// Space on disk (allocated blocks) of each folder, walked together.
std::vector<int64_t> allocatedSizes(const std::vector<std::string>& roots)
{
    const size_t workers = walkWorkers();
    // One row for each worker and one column for each root, so the callbacks add up without a
    // lock; the rows are summed after the walk.
    std::vector<std::vector<int64_t>> parts(workers, std::vector<int64_t>(roots.size(), 0));
    // st_blocks counts 512-byte units, so a sparse disk image weighs what it occupies, not its
    // nominal length.
    walkTrees(roots, workers,
        [&parts](size_t w, const WalkedFile& f) { parts[w][f.root] += int64_t(f.st.st_blocks) * 512; });
    std::vector<int64_t> sizes(roots.size(), 0);
    for (const auto& p : parts)
        for (size_t i = 0; i < sizes.size(); ++i)
            sizes[i] += p[i];
    return sizes;
}

// Reads leading digits only: "34-ext8" gives 34, and a level that starts with a letter gives 0 and
// sorts last.
int apiNumber(const std::string& api)
{
    int n = 0;
    for (char c : api) {
        if (c < '0' || c > '9')
            return n;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::string avdHome(const std::string& home)
{
    if (std::string v = envText("ANDROID_AVD_HOME"); !v.empty())
        return withoutTrailingSlash(v);
    if (std::string v = envText("ANDROID_USER_HOME"); !v.empty())
        return withoutTrailingSlash(v) + "/avd";
    return home + "/.android/avd";
}

// A variable that points at something other than a folder does not end the search; the next
// candidate is tried.
std::string androidSdk(const std::string& home)
{
    for (const std::string& candidate : { envText("ANDROID_HOME"), envText("ANDROID_SDK_ROOT"), home + "/Android/Sdk" })
        if (!candidate.empty() && isFolderAt(candidate))
            return withoutTrailingSlash(candidate);
    return "";
}

// Splits at the first "=", so "a=b=c" gives "a" and "b=c". File order and repeated keys are kept,
// which iniValue relies on to pick the first.
std::vector<std::pair<std::string, std::string>> parseIni(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) {
        const std::string t = trimmedText(line);
        const size_t eq = t.find('=');
        if (t.empty() || t[0] == '#' || eq == std::string::npos)
            continue;
        out.emplace_back(trimmedText(std::string_view(t).substr(0, eq)), trimmedText(std::string_view(t).substr(eq + 1)));
    }
    return out;
}

// A folder that cannot be read yields no names and so counts as not running; TrashDevice checks
// that the folder exists before asking.
bool deviceRunning(const std::string& folder)
{
    for (const auto& name : namesIn(folder))
        if (endsWith(name, ".lock") && !staleLock(folder + "/" + name))
            return true;
    return false;
}

// The name becomes part of a file path in TrashDevice, and barring "/" keeps that path inside the
// avd home. "." and ".." would pass the character test, so they are refused by name.
bool validDeviceName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

AndroidInventory ListAndroid(const std::string& home)
{
    AndroidInventory inv;
    inv.avdHome = avdHome(home);
    inv.sdk = androidSdk(home);
    for (const auto& file : namesIn(inv.avdHome)) {
        // A size of 4 is a file called just ".ini", which would give a device with no name.
        if (!endsWith(file, ".ini") || file.size() == 4)
            continue;
        AndroidDevice d;
        d.name = file.substr(0, file.size() - 4);
        const auto ini = parseIni(readSmall(inv.avdHome + "/" + file));
        d.folder = deviceFolder(inv.avdHome, d.name, ini);
        const auto config = parseIni(readSmall(d.folder + "/config.ini"));
        d.displayName = iniValue(config, "avd.ini.displayname");
        if (d.displayName.empty()) {
            d.displayName = d.name;
            std::replace(d.displayName.begin(), d.displayName.end(), '_', ' ');
        }
        // The image path supplies the first values. The .ini's target= only fills a missing API
        // level, while tag.id and abi.type replace what the path said.
        readSysdir(iniValue(config, "image.sysdir.1"), d.apiLevel, d.tag, d.abi);
        if (d.apiLevel.empty()) {
            const std::string target = iniValue(ini, "target");
            if (target.rfind("android-", 0) == 0)
                d.apiLevel = target.substr(8);
        }
        if (const std::string tag = iniValue(config, "tag.id"); !tag.empty())
            d.tag = tag;
        if (const std::string abi = iniValue(config, "abi.type"); !abi.empty())
            d.abi = abi;
        d.device = iniValue(config, "hw.device.name");
        d.running = isFolderAt(d.folder) && deviceRunning(d.folder);
        inv.devices.push_back(std::move(d));
    }
    std::sort(inv.devices.begin(), inv.devices.end(),
        [](const AndroidDevice& a, const AndroidDevice& b) { return a.displayName < b.displayName; });

    inv.images = listImages(inv.sdk);
    // Stable, so images of the same API number keep the path order that listImages gave them.
    std::stable_sort(inv.images.begin(), inv.images.end(), [](const AndroidImage& a, const AndroidImage& b) {
        return apiNumber(a.apiLevel) > apiNumber(b.apiLevel);
    });
    // Matching on the three fields instead of the path also pairs a device whose level came from
    // target=.
    for (AndroidImage& image : inv.images)
        for (const AndroidDevice& d : inv.devices)
            if (d.apiLevel == image.apiLevel && d.tag == image.tag && d.abi == image.abi)
                image.usedBy.push_back(d.name);

    // Sizes come back by position, devices first and then images, so both lists must be in their
    // final order by now. With 2 devices, the first image's size is sizes[2].
    std::vector<std::string> roots;
    for (const auto& d : inv.devices)
        roots.push_back(d.folder);
    for (const auto& i : inv.images)
        roots.push_back(inv.sdk + "/" + i.path);
    const std::vector<int64_t> sizes = allocatedSizes(roots);
    for (size_t i = 0; i < inv.devices.size(); ++i)
        inv.devices[i].sizeBytes = sizes[i];
    for (size_t i = 0; i < inv.images.size(); ++i)
        inv.images[i].sizeBytes = sizes[inv.devices.size() + i];
    return inv;
}

Json toJson(const AndroidInventory& inv)
{
    // Starting from Json::array() makes an empty list come out as [] and not null.
    Json devices = Json::array();
    for (const auto& d : inv.devices)
        devices.push_back({ { "name", d.name }, { "displayName", d.displayName }, { "folder", d.folder },
            { "apiLevel", d.apiLevel }, { "tag", d.tag }, { "abi", d.abi }, { "device", d.device },
            { "sizeBytes", d.sizeBytes }, { "running", d.running } });
    Json images = Json::array();
    for (const auto& i : inv.images)
        images.push_back({ { "path", i.path }, { "apiLevel", i.apiLevel }, { "tag", i.tag }, { "abi", i.abi },
            { "sizeBytes", i.sizeBytes }, { "usedBy", i.usedBy } });
    return { { "avdHome", inv.avdHome }, { "sdk", inv.sdk }, { "devices", devices }, { "images", images } };
}

AndroidResult TrashDevice(const std::string& home, const std::string& name)
{
    if (!validDeviceName(name))
        return { 400, "nome de emulador inválido" };
    const std::string avds = avdHome(home);
    const std::string iniPath = avds + "/" + name + ".ini";
    struct stat iniSt { };
    // lstat, so a link in place of the .ini also counts as not found.
    if (::lstat(iniPath.c_str(), &iniSt) != 0 || !S_ISREG(iniSt.st_mode))
        return { 404, "emulador " + name + " não encontrado" };
    const std::string folder = deviceFolder(avds, name, parseIni(readSmall(iniPath)));
    const size_t slash = folder.rfind('/');
    const std::string last = folder.substr(slash + 1);
    // Only a folder that is plainly a device's: NAME.avd-like, holding config.ini, not a link.
    struct stat st { };
    // The folder comes from text in the .ini, which could name any place on disk, so each test
    // must pass before anything moves. A slash at 0 would be a folder directly under the root.
    if (slash == std::string::npos || slash == 0 || !endsWith(last, ".avd") || ::lstat(folder.c_str(), &st) != 0
        || !S_ISDIR(st.st_mode) || ::access((folder + "/config.ini").c_str(), F_OK) != 0)
        return { 409, folder + " não parece a pasta de um emulador; remova-o pelo Android Studio" };
    if (deviceRunning(folder))
        return { 409, "o emulador " + name + " está em execução; feche-o antes de removê-lo" };

    // Returns "" on success, else the subject and the reason. Links are resolved in the parent
    // only, so the entry itself is what moves, by name within the opened parent. The entry's
    // device number takes part in choosing the Trash.
    const auto trash = [&home](const std::string& path, const struct stat& at) -> std::string {
        const size_t cut = path.rfind('/');
        const std::string parent = path.substr(0, cut), last = path.substr(cut + 1);
        char real[PATH_MAX];
        if (!::realpath(parent.c_str(), real))
            return parent + ": " + common::errnoText(errno);
        common::UniqueFd dir(::open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir)
            return parent + ": " + common::errnoText(errno);
        // Without the special case, an entry in the root would become "//name".
        const std::string clean = (std::string(real) == "/" ? "" : std::string(real)) + "/" + last;
        const common::TrashOutcome moved
            = common::moveToTrash(dir.get(), last, common::trashPlaceFor(clean, at.st_dev, common::homeTrash(home)), path);
        return moved.error ? moved.subject + ": " + common::errnoText(moved.error) : "";
    };
    // The folder goes first: if it cannot be moved, the .ini is untouched and the device stays
    // listed.
    if (std::string error = trash(folder, st); !error.empty())
        return { 500, error };
    if (std::string error = trash(iniPath, iniSt); !error.empty())
        return { 500, error };
    return {};
}

} // namespace engine
