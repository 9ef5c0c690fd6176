/*
 * Works out which folders may be cleaned, lists what they hold and removes single items from them.
 * Targets builds the folders from row tables, the environment and, off macOS, developer tool
 * caches; home-based ones must pass acceptableHomeTarget. A removal takes two steps: SafeToRemove
 * judges the path as text and fills an Inside, then removePermanently or MoveToTrash walks down
 * from the target folder by descriptors, so the real folders are checked at the moment of removal.
 * ScanTarget only reads. Nothing is kept between calls except the constant row tables.
 */
#include "cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "api.h"
#include "categories.h"
#include "common/trash.h"
#include "common/unique_fd.h"
#include "deep_tree.h"
#include "process.h"
#include "scan.h"

namespace engine {

using common::UniqueFd;

namespace {

// Gives texts such as "open /var/log: Permission denied". The error number comes in as an argument
// because building the string could itself change errno.
std::string sysError(const std::string& op, const std::string& path, int err)
{
    return op + " " + path + ": " + std::strerror(err);
}

// Unset and empty variables both come back as "", so callers need only one test.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A relative value counts as unset: "cache" gives the fallback, "/x//y/" gives "/x/y". The
// fallback is returned as it stands, so callers pass one that is already clean, or "" to detect
// that nothing was set.
std::string absoluteOr(const std::string& value, const std::string& fallback)
{
    return !value.empty() && value[0] == '/' ? cleanLexical(value) : fallback;
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs; "" when absent or relative.
std::string downloadDir(const std::string& home, const std::string& configHome)
{
    // When the file cannot be opened the loop never runs, `found` stays empty and the result is
    // "".
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string found;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOWNLOAD_DIR=";
        const size_t at = line.find_first_not_of(" \t");
        // The key must be the first thing after blanks, which also passes over comment lines.
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
            continue;
        std::string value = line.substr(at + key.size());
        // Trailing blanks go first; otherwise a closing quote followed by a space would not be the
        // last character and the quotes would stay in the path.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded: "$HOME/Downloads" loses its first 5 characters and
        // becomes home + "/Downloads".
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // No break here: a later assignment replaces an earlier one, as it would in a shell.
        found = value;
    }
    if (found.empty() || found[0] != '/')
        return "";
    return cleanLexical(found);
}

// A comparison of text only, so both paths must already be clean. For the folder "/a", "/a/b"
// passes, while "/abc" fails because the character after the prefix is "b" and not "/". A path is
// not below itself.
bool strictlyBelow(const std::string& path, const std::string& folder)
{
    // The root already ends in "/", so the separator test below would look one character too far.
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The arguments swap places on purpose: `path` is above `other` exactly when `other` is strictly
// below `path`.
bool sameOrAbove(const std::string& path, const std::string& other)
{
    return path == other || strictlyBelow(other, path);
}

// `path` with every link resolved; "" when it cannot be.
std::string resolved(const std::string& path)
{
    // With a null buffer realpath allocates the result, which must be freed here; freeing null
    // after a failure does nothing.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

// A folder the user's settings put under home must lie strictly inside it, be no link and,
// when it exists, still lie inside home once every link on the way is resolved.
bool acceptableHomeTarget(const std::string& path, const std::string& home)
{
    // The cheap test on text comes first. It also guarantees that climbing from `path` in the loop
    // below meets home on the way up.
    if (home.empty() || home == "/" || !strictlyBelow(path, home))
        return false;
    struct stat st { };
    // lstat looks at the link itself, not at what it points to. A failing lstat is no refusal yet;
    // the climb below deals with it.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    // A missing folder is judged by its nearest existing ancestor (none: nothing to reach).
    std::string existing = path;
    // With /home/u/.cache missing, /home/u/.cache/x climbs to /home/u and stops there. Any lstat
    // failure climbs, not only a missing folder.
    while (::lstat(existing.c_str(), &st) != 0) {
        // Reached only when home itself fails lstat; a home that exists ends the loop and is
        // judged below.
        if (existing == home)
            return true;
        existing = common::parentOf(existing);
    }
    const std::string realHome = resolved(home);
    if (realHome.empty())
        return false;
    // The ancestor may be home itself here, since the missing rest of the path still lies strictly
    // inside it.
    if (existing != path) {
        const std::string real = resolved(existing);
        return real == realHome || strictlyBelow(real, realHome);
    }
    // An existing folder must stay strictly inside even after resolving. A failed resolve gives
    // "", which is below nothing and so is refused.
    return strictlyBelow(resolved(path), realHome);
}

// Holds one of three outcomes: `missing` set, a `result` whose status is not 200, or a usable
// `parent` and `last`. Callers must rule out the first two before touching the descriptor.
struct Walked {
    UniqueFd parent; // the folder holding the last element
    std::string last; // the last element
    RemoveResult result;
    bool missing = false; // some component no longer exists
};

// From the target folder (links in the target's own path are the user's choice and are
// followed) down to the item's parent, never through a link.
Walked walkToParent(const Inside& inside)
{
    Walked w;
    // Relies on the path lying strictly below a target that is not "/", as SafeToRemove ensures.
    // Target "/home/u/.cache" and path "/home/u/.cache/pip/http" leave "pip/http".
    const std::string rest = inside.path.substr(inside.target.size() + 1);
    std::vector<std::string> parts;
    // For "pip/http" the first round takes 0 to 3 and continues at 4; the second finds no "/",
    // takes up to the size 8 and sets `i` to 9, which ends the loop.
    for (size_t i = 0; i <= rest.size();) {
        const size_t j = std::min(rest.find('/', i), rest.size());
        parts.push_back(rest.substr(i, j - i));
        i = j + 1;
    }
    UniqueFd fd(::open(inside.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            w.missing = true;
        else
            w.result = { 500, sysError("open", inside.target, errno) };
        return w;
    }
    std::string walked = inside.target;
    // Stops before the last element, which is never opened here, so it may be a file or a link.
    // For "a/b/c" this opens a and b and hands back "c" as `last`.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += "/" + parts[i];
        // O_NOFOLLOW covers only the final component of a path, so the folders are opened one at a
        // time, each relative to the descriptor of the one before.
        UniqueFd next(::openat(fd.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // Opening a link with O_NOFOLLOW and O_DIRECTORY may fail with ELOOP or ENOTDIR, so
            // both mean refusal. A vanished folder is reported separately because the two kinds of
            // removal answer it differently.
            if (errno == ENOENT)
                w.missing = true;
            else if (errno == ELOOP || errno == ENOTDIR)
                w.result = { 403, walked + " é um link ou não é uma pasta; remoção recusada" };
            else
                w.result = { 500, sysError("open", walked, errno) };
            return w;
        }
        fd = std::move(next);
    }
    w.parent = std::move(fd);
    w.last = parts.back();
    return w;
}

// Gives the owner's read, write and search bits back to the open folder `fd` when it is
// the user's own and lacks one (Go makes its module cache read-only).
void ownerWritable(int fd)
{
    struct stat st { };
    // Acts only on folders of the effective user, since others could not be changed anyway. The
    // mask 07777 drops the file type and keeps the other permission bits: 0555 becomes 0755.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
}

// Every folder at and below the folder `name` in `dirfd`, never through a link.
void makeTreeWritable(int dirfd, const std::string& name, const std::string& shown)
{
    UniqueFd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return; // not a folder, or gone: the move says what happens
    TreeHooks hooks;
    // visitTree calls this before it reads a folder or opens its subfolders, so the bits are back
    // by the time the walk needs them. With no other hook set, nothing is removed and failures
    // stay silent.
    hooks.opened = [](int folderFd, const std::string&) { ownerWritable(folderFd); };
    visitTree(std::move(fd), shown, hooks);
}

// Removes `name` in `dirfd` and everything below it without following links, however deep
// (through descriptors, a bounded number open). Goes on after a failure and keeps the first
// error.
// With `writable`, the user's own read-only folders get the owner's bits back first.
void removeAt(int dirfd, const std::string& name, const std::string& shown, bool writable, std::string& firstError)
{
    // Later failures are often consequences of the first, such as a folder that is not empty, so
    // only the first text is kept.
    const auto failAt = [&](const std::string& op, const std::string& where, int err) {
        if (firstError.empty())
            firstError = sysError(op, where, err);
    };
    struct stat st { };
    // The link itself is examined, so a link to a folder takes the unlink branch and its
    // destination stays untouched. Throughout this function ENOENT is no error: the entry is gone,
    // which is the goal.
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            failAt("lstat", shown, errno);
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT)
            failAt("unlinkat", shown, errno);
        return;
    }
    // The entry may have changed since the check above, so O_NOFOLLOW is needed here as well.
    UniqueFd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP || errno == ENOTDIR) { // replaced by a link meanwhile: remove the link
            if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT)
                failAt("unlinkat", shown, errno);
        } else if (errno != ENOENT) {
            failAt("open", shown, errno);
        }
        return;
    }
    TreeHooks hooks;
    // Unlinking an entry needs write and search permission on the folder holding it, so the bits
    // must return before the hooks below run there.
    if (writable)
        hooks.opened = [](int folderFd, const std::string&) { ownerWritable(folderFd); };
    hooks.entry = [&](int folderFd, const std::string& folder, const char* entry) {
        if (::unlinkat(folderFd, entry, 0) != 0 && errno != ENOENT)
            failAt("unlinkat", joinPath(folder, entry), errno);
    };
    // Runs after everything below the folder has been handled, so it is normally empty by now. If
    // something inside could not be removed this fails too, but the earlier error is the one kept.
    hooks.leave = [&](int parentFd, const std::string& parent, const std::string& folder) {
        if (::unlinkat(parentFd, folder.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            failAt("unlinkat", joinPath(parent, folder), errno);
    };
    hooks.failed = [&](const std::string& where, int err) { failAt("open", where, err); };
    visitTree(std::move(fd), shown, hooks);
    // visitTree gives no `leave` call for its top folder, so that one is removed here, through the
    // caller's descriptor.
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        failAt("unlinkat", shown, errno);
}

} // namespace

// `guarded` and `readOnlyTree` stay inside the engine and are not part of the answer.
Json toJson(const CleanupTarget& t)
{
    return { { "id", t.id }, { "label", t.label }, { "path", t.path } };
}

// The ordered JSON type keeps the keys in the order written here, which the wire format promises.
Json toJson(const Item& i)
{
    return {
        { "name", i.name },
        { "path", i.path },
        { "isDir", i.isDir },
        { "sizeBytes", i.sizeBytes },
        { "category", i.category },
    };
}

// The table is built on the first call, safely across threads, and the reference stays valid from
// then on.
const std::vector<TargetRow>& linuxTargetRows()
{
    static const std::vector<TargetRow> rows = {
        { "user-caches", "Caches do usuário", TargetBase::Cache, ".cache" },
        { "user-logs", "Logs do usuário", TargetBase::Home, ".local/state" },
        { "downloads", "Downloads", TargetBase::Downloads, "Downloads" },
        { "system-caches", "Caches do sistema", TargetBase::Absolute, "/var/cache" },
        { "system-logs", "Logs do sistema", TargetBase::Absolute, "/var/log" },
    };
    return rows;
}

// These rows use only the Home and Absolute bases, so the XDG variables do not affect them.
const std::vector<TargetRow>& macosTargetRows()
{
    static const std::vector<TargetRow> rows = {
        { "user-caches", "Caches do usuário", TargetBase::Home, "Library/Caches" },
        { "user-logs", "Logs do usuário", TargetBase::Home, "Library/Logs" },
        { "xcode-derived", "Xcode DerivedData", TargetBase::Home, "Library/Developer/Xcode/DerivedData" },
        { "downloads", "Downloads", TargetBase::Home, "Downloads" },
        { "system-caches", "Caches do sistema", TargetBase::Absolute, "/Library/Caches" },
        { "system-logs", "Logs do sistema", TargetBase::Absolute, "/Library/Logs" },
    };
    return rows;
}

// Values are stored raw; relative or empty ones are weeded out later by absoluteOr, where each is
// used.
TargetEnv TargetEnv::fromEnvironment()
{
    TargetEnv e;
    e.cacheHome = env("XDG_CACHE_HOME");
    e.configHome = env("XDG_CONFIG_HOME");
    e.dataHome = env("XDG_DATA_HOME");
    e.cargoHome = env("CARGO_HOME");
    e.gradleHome = env("GRADLE_USER_HOME");
    e.ccacheDir = env("CCACHE_DIR");
    e.goCache = env("GOCACHE");
    e.goModCache = env("GOMODCACHE");
    return e;
}

TargetEnv TargetEnv::fromProcess()
{
    TargetEnv e = fromEnvironment();
    // go knows its own settings (its env file, GOPATH); it runs in "/" so no go.mod there
    // asks for another toolchain.
    if (onSearchPath("go")) {
        // The answer has one value per line in the order asked, so the first line is GOCACHE and
        // the rest GOMODCACHE. If the run fails, the values from the environment variables stay.
        const ToolResult r = runTool("go", { "env", "GOCACHE", "GOMODCACHE" }, kQuickToolTimeLimit, "/");
        if (r.ok) {
            const size_t nl = r.out.find('\n');
            e.goCache = r.out.substr(0, nl);
            // Without a line break the second value is empty, and developerTargets then falls back
            // to go/pkg/mod under home.
            e.goModCache = nl == std::string::npos ? "" : r.out.substr(nl + 1);
            while (!e.goModCache.empty() && (e.goModCache.back() == '\n' || e.goModCache.back() == '\r'))
                e.goModCache.pop_back();
        }
    }
    e.flatpak = onSearchPath("flatpak");
    return e;
}

std::vector<CleanupTarget> developerTargets(const std::string& rawHome, const TargetEnv& e)
{
    const std::string home = cleanLexical(rawHome);
    const auto inHome = [&](const std::string& rel) { return cleanLexical(home + "/" + rel); };
    const std::string cache = absoluteOr(e.cacheHome, inHome(".cache"));
    const std::string data = absoluteOr(e.dataHome, inHome(".local/share"));
    const std::string cargo = absoluteOr(e.cargoHome, inHome(".cargo"));
    const std::string gradle = absoluteOr(e.gradleHome, inHome(".gradle"));
    // Uses lstat, so a link to a folder does not count as a folder.
    const auto isFolder = [](const std::string& path) {
        struct stat st { };
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    // ccache 4 keeps its files in the cache home unless the older ~/.ccache is there.
    std::string ccache = absoluteOr(e.ccacheDir, "");
    // An absolute CCACHE_DIR wins. Otherwise ~/.ccache is chosen only when it exists and the cache
    // home has no ccache folder; with both present the cache home wins.
    if (ccache.empty())
        ccache = isFolder(cache + "/ccache") || !isFolder(inHome(".ccache")) ? cache + "/ccache" : inHome(".ccache");
    struct Row {
        const char* id;
        const char* label;
        std::string path;
        bool readOnlyTree = false;
    };
    // Only the Go module row sets `readOnlyTree`; the others leave it false.
    std::vector<Row> rows = {
        { "pip-cache", "Cache do pip", cache + "/pip" },
        { "npm-cache", "Cache do npm", inHome(".npm/_cacache") },
        { "yarn-cache", "Cache do Yarn", cache + "/yarn" },
        { "pnpm-store", "Armazém do pnpm", data + "/pnpm/store" },
        { "pnpm-cache", "Cache do pnpm", cache + "/pnpm" },
        { "cargo-registry", "Pacotes baixados do Cargo", cargo + "/registry/cache" },
        { "cargo-git", "Repositórios git do Cargo", cargo + "/git/db" },
        { "go-build", "Cache de compilação do Go", absoluteOr(e.goCache, cache + "/go-build") },
        { "go-modules", "Módulos do Go", absoluteOr(e.goModCache, inHome("go/pkg/mod")), true },
        { "gradle-caches", "Caches do Gradle", gradle + "/caches" },
        { "maven-repository", "Repositório do Maven", inHome(".m2/repository") },
        { "ccache", "Cache do ccache", ccache },
        { "jetbrains-caches", "Caches dos IDEs JetBrains", cache + "/JetBrains" },
    };
    if (e.flatpak)
        rows.push_back({ kFlatpakTarget, "Dados de apps Flatpak removidos", inHome(".var/app") });
    std::vector<CleanupTarget> out;
    for (const Row& row : rows) {
        // A tool that was never used has no folder and so gets no row.
        if (!isFolder(row.path) || !acceptableHomeTarget(row.path, home))
            continue;
        CleanupTarget t { row.id, row.label, row.path };
        // Lets a removal through an enclosing target take this folder along: ~/.cache/pip may be
        // removed as an item of the user caches although it is a target itself.
        t.guarded = false;
        t.readOnlyTree = row.readOnlyTree;
        out.push_back(std::move(t));
    }
    return out;
}

std::optional<std::set<std::string>> installedFlatpakApps(const std::string& home, const TargetEnv& e)
{
    std::set<std::string> ids;
    for (const char* scope : { "--user", "--system" }) {
        const ToolResult r = runTool("flatpak", { "list", "--app", scope, "--columns=application" }, kQuickToolTimeLimit);
        // A partial list would make data of installed apps look like leftovers, so one failed
        // scope voids the whole answer.
        if (!r.ok)
            return std::nullopt;
        for (size_t i = 0; i < r.out.size();) {
            const size_t j = std::min(r.out.find('\n', i), r.out.size());
            std::string id = r.out.substr(i, j - i);
            i = j + 1;
            const size_t a = id.find_first_not_of(" \t\r");
            const size_t b = id.find_last_not_of(" \t\r");
            // Blank lines have no such character and are skipped; other ids are stored without
            // surrounding blanks.
            if (a != std::string::npos)
                ids.insert(id.substr(a, b - a + 1));
        }
    }
    const std::string data = absoluteOr(e.dataHome, cleanLexical(home + "/.local/share"));
    // Names found on disk only add to the set, and so only protect more data. A folder that cannot
    // be opened is therefore skipped, and the entries "." and ".." do no harm.
    for (const std::string& folder : { data + "/flatpak/app", std::string("/var/lib/flatpak/app") }) {
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                ids.insert(entry->d_name);
            ::closedir(dir);
        }
    }
    return ids;
}

// Gives an empty list when the folder cannot be read. Names come in directory order and may belong
// to plain files too.
std::vector<std::string> flatpakLeftovers(const std::string& folder, const std::set<std::string>& installed)
{
    std::vector<std::string> out;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && !installed.count(name))
                out.push_back(name);
        }
        ::closedir(dir);
    }
    return out;
}

std::vector<CleanupTarget> targetsFrom(const std::vector<TargetRow>& rows, const std::string& home, const TargetEnv& e)
{
    std::vector<CleanupTarget> out;
    for (const auto& row : rows) {
        const std::string joined = cleanLexical(home + "/" + row.rel);
        std::string path;
        switch (row.base) {
        case TargetBase::Home:
            path = joined;
            break;
        case TargetBase::Absolute:
            // This `continue` belongs to the for loop, so system rows skip the home check below,
            // which they could never pass when outside home.
            out.push_back({ row.id, row.label, row.rel });
            continue;
        case TargetBase::Cache:
            path = absoluteOr(e.cacheHome, joined);
            break;
        case TargetBase::Downloads: {
            const std::string xdg = downloadDir(home, absoluteOr(e.configHome, cleanLexical(home + "/.config")));
            path = xdg.empty() ? joined : xdg;
            break;
        }
        }
        // A refused folder drops its row without trying the default: with XDG_CACHE_HOME=/tmp/c
        // and home /home/u there is no user-caches target at all.
        if (acceptableHomeTarget(path, cleanLexical(home)))
            out.push_back({ row.id, row.label, path });
    }
    return out;
}

std::vector<CleanupTarget> Targets(const std::string& home)
{
    // Looks at the environment afresh on each call and may start the go tool, so a call can take
    // up to that tool's time limit.
    const TargetEnv e = TargetEnv::fromProcess();
#ifdef __APPLE__
    return targetsFrom(macosTargetRows(), home, e);
#else
    std::vector<CleanupTarget> out = targetsFrom(linuxTargetRows(), home, e);
    // The returned vector lives until the loop ends, so its elements can be moved out.
    for (CleanupTarget& t : developerTargets(home, e))
        out.push_back(std::move(t));
    return out;
#endif
}

std::string homeFolder()
{
    std::string home = env("HOME");
    if (home.empty()) {
        // The account record lies in storage that a later lookup may overwrite, so the folder is
        // copied out at once. The result stays empty when neither source names one.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return home;
}

ScanResult ScanTarget(const std::string& path)
{
    ScanResult result;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        // A target that does not exist is an empty result, not an error.
        if (errno != ENOENT)
            result.error = sysError("open", path, errno);
        return result;
    }
    // This descriptor belongs to `dir` and is closed with it; it must not be closed separately.
    const int fd = ::dirfd(dir);
    std::vector<std::string> folders;
    // Holds the index in `result.items` of each entry in `folders`. For a file a and then folders
    // b and c, `folders` is {b, c} and this is {1, 2}. Indices survive the vector growing, where
    // pointers would not.
    std::vector<size_t> folderItems;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        Item item;
        item.name = n;
        item.path = joinPath(path, item.name);
        item.category = Categorize(item.name, false);
        struct stat st { };
        const bool statted = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0;
        // Some file systems do not report the type while listing; only then does the stat result
        // decide.
        item.isDir = e->d_type == DT_UNKNOWN ? statted && S_ISDIR(st.st_mode) : e->d_type == DT_DIR;
        if (item.isDir) {
            folders.push_back(item.path);
            folderItems.push_back(result.items.size());
        } else {
            // For a link this is the size of the link itself. An entry that could not be examined
            // counts as 0.
            item.sizeBytes = statted ? st.st_size : 0;
        }
        result.items.push_back(std::move(item));
    }
    ::closedir(dir);
    // All folders are sized by one parallel walk.
    const std::vector<int64_t> sizes = DirSizes(folders);
    // Must come before the sort, which would make the saved indices point at other items.
    for (size_t i = 0; i < folders.size(); ++i)
        result.items[folderItems[i]].sizeBytes = sizes[i];
    // Largest first. Names are unique inside one folder, so the tie-break makes the order the same
    // on every scan of the same content.
    std::sort(result.items.begin(), result.items.end(), [](const Item& a, const Item& b) {
        if (a.sizeBytes != b.sizeBytes)
            return a.sizeBytes > b.sizeBytes;
        return a.name < b.name;
    });
    return result;
}

// An empty optional means the removal is allowed; text means it is refused. Links in `path` are
// not looked at here, which is why the removal functions walk the real folders again.
std::optional<std::string> SafeToRemove(
    const std::string& path, const std::vector<CleanupTarget>& targets, Inside* inside, const std::string& home)
{
    if (path.empty() || path[0] != '/')
        return std::string("caminho precisa ser absoluto");
    // Cleaning comes before any comparison: "/home/u/.cache/../docs" becomes "/home/u/docs" and no
    // longer passes as being in the caches.
    const std::string cleaned = cleanLexical(path);
    // The innermost target holding the path decides (a developer cache inside the caches).
    const CleanupTarget* holder = nullptr;
    // The longest root wins: /home/u/.cache/pip/http lies in both user-caches and pip-cache, and
    // pip-cache holds it. The winner matters because its `readOnlyTree` and id go into `inside`.
    for (const auto& t : targets) {
        const std::string root = cleanLexical(t.path);
        if (root != "/" && strictlyBelow(cleaned, root) && (!holder || root.size() > cleanLexical(holder->path).size()))
            holder = &t; // never a whole file system
    }
    if (!holder)
        return cleaned + " fora das pastas de limpeza permitidas";
    // Home is compared both as given and with links resolved, since a target may hold it under its
    // real name. A home that cannot be resolved gives "", which matches nothing.
    if (!home.empty() && (sameOrAbove(cleaned, cleanLexical(home)) || sameOrAbove(cleaned, resolved(home))))
        return cleaned + " contém a pasta pessoal; remoção recusada";
    // If the download folder is set to ~/.cache/dl, that folder cannot be removed as an item of
    // the caches, while ~/.cache/dl/x still can.
    for (const auto& other : targets) {
        if (other.guarded && sameOrAbove(cleaned, cleanLexical(other.path)))
            return cleaned + " contém uma pasta de limpeza; remoção recusada";
    }
    // Written only on acceptance. Both paths are cleaned, which walkToParent needs in order to cut
    // one from the other by length.
    if (inside)
        *inside = { cleaned, cleanLexical(holder->path), holder->id, holder->readOnlyTree };
    return std::nullopt;
}

RemoveResult removePermanently(const Inside& inside)
{
    Walked w = walkToParent(inside);
    // A missing path leaves the status at its default 200, so this one return serves both success
    // and refusal.
    if (w.missing || w.result.status != 200)
        return w.result; // a vanished path counts as removed
    std::string firstError;
    removeAt(w.parent.get(), w.last, inside.path, inside.readOnlyTree, firstError);
    if (!firstError.empty())
        return { 500, firstError };
    return {};
}

RemoveResult MoveToTrash(const std::string& trash, const Inside& inside)
{
    Walked w = walkToParent(inside);
    if (w.result.status != 200)
        return w.result;
    // Unlike a permanent removal, a vanished item is an error here, because nothing can be put in
    // the Trash.
    if (w.missing)
        return { 500, sysError("rename", inside.path, ENOENT) };
    if (inside.readOnlyTree)
        makeTreeWritable(w.parent.get(), w.last, inside.path);
    // The item is named relative to the parent descriptor reached by the walk; the full path is
    // passed along as well.
    const common::TrashOutcome moved = common::moveToTrash(w.parent.get(), w.last, { trash, inside.path }, inside.path);
    if (moved.error)
        return { 500, sysError(moved.step, moved.subject, moved.error) };
    return {};
}

} // namespace engine
