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
#include "scan.h"

namespace engine {

using common::UniqueFd;

namespace {

std::string sysError(const std::string& op, const std::string& path, int err)
{
    return op + " " + path + ": " + std::strerror(err);
}

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string absoluteOr(const std::string& value, const std::string& fallback)
{
    return !value.empty() && value[0] == '/' ? cleanLexical(value) : fallback;
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs; "" when absent or relative.
std::string downloadDir(const std::string& home, const std::string& configHome)
{
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string found;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOWNLOAD_DIR=";
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
            continue;
        std::string value = line.substr(at + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        found = value;
    }
    if (found.empty() || found[0] != '/')
        return "";
    return cleanLexical(found);
}

bool strictlyBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool sameOrAbove(const std::string& path, const std::string& other)
{
    return path == other || strictlyBelow(other, path);
}

// `path` with every link resolved; "" when it cannot be.
std::string resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

// A folder the user's settings put under home must lie strictly inside it, be no link and,
// when it exists, still lie inside home once every link on the way is resolved.
bool acceptableHomeTarget(const std::string& path, const std::string& home)
{
    if (home.empty() || home == "/" || !strictlyBelow(path, home))
        return false;
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    // A missing folder is judged by its nearest existing ancestor (none: nothing to reach).
    std::string existing = path;
    while (::lstat(existing.c_str(), &st) != 0) {
        if (existing == home)
            return true;
        existing = common::parentOf(existing);
    }
    const std::string realHome = resolved(home);
    if (realHome.empty())
        return false;
    if (existing != path) {
        const std::string real = resolved(existing);
        return real == realHome || strictlyBelow(real, realHome);
    }
    return strictlyBelow(resolved(path), realHome);
}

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
    const std::string rest = inside.path.substr(inside.target.size() + 1);
    std::vector<std::string> parts;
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
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += "/" + parts[i];
        UniqueFd next(::openat(fd.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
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

// Removes `name` in `dirfd` and everything below it without following links, however deep
// (through descriptors, a bounded number open). Goes on after a failure and keeps the first
// error.
void removeAt(int dirfd, const std::string& name, const std::string& shown, std::string& firstError)
{
    const auto failAt = [&](const std::string& op, const std::string& where, int err) {
        if (firstError.empty())
            firstError = sysError(op, where, err);
    };
    struct stat st { };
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
    hooks.entry = [&](int folderFd, const std::string& folder, const char* entry) {
        if (::unlinkat(folderFd, entry, 0) != 0 && errno != ENOENT)
            failAt("unlinkat", joinPath(folder, entry), errno);
    };
    hooks.leave = [&](int parentFd, const std::string& parent, const std::string& folder) {
        if (::unlinkat(parentFd, folder.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            failAt("unlinkat", joinPath(parent, folder), errno);
    };
    hooks.failed = [&](const std::string& where, int err) { failAt("open", where, err); };
    visitTree(std::move(fd), shown, hooks);
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        failAt("unlinkat", shown, errno);
}

} // namespace

Json toJson(const CleanupTarget& t)
{
    return { { "id", t.id }, { "label", t.label }, { "path", t.path } };
}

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

const std::vector<TargetRow>& linuxTargetRows()
{
    static const std::vector<TargetRow> rows = {
        { "user-caches", "Caches do usuário", TargetBase::Cache, ".cache" },
        { "user-logs", "Logs do usuário", TargetBase::Home, ".local/state" },
        { "xcode-derived", "Xcode DerivedData", TargetBase::Home, "Library/Developer/Xcode/DerivedData" },
        { "downloads", "Downloads", TargetBase::Downloads, "Downloads" },
        { "system-caches", "Caches do sistema", TargetBase::Absolute, "/var/cache" },
        { "system-logs", "Logs do sistema", TargetBase::Absolute, "/var/log" },
    };
    return rows;
}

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

TargetEnv TargetEnv::fromProcess()
{
    return { env("XDG_CACHE_HOME"), env("XDG_CONFIG_HOME") };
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
        if (acceptableHomeTarget(path, cleanLexical(home)))
            out.push_back({ row.id, row.label, path });
    }
    return out;
}

std::vector<CleanupTarget> Targets(const std::string& home)
{
#ifdef __APPLE__
    return targetsFrom(macosTargetRows(), home, TargetEnv::fromProcess());
#else
    return targetsFrom(linuxTargetRows(), home, TargetEnv::fromProcess());
#endif
}

std::string homeFolder()
{
    std::string home = env("HOME");
    if (home.empty()) {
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
        if (errno != ENOENT)
            result.error = sysError("open", path, errno);
        return result;
    }
    const int fd = ::dirfd(dir);
    std::vector<std::string> folders;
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
        item.isDir = e->d_type == DT_UNKNOWN ? statted && S_ISDIR(st.st_mode) : e->d_type == DT_DIR;
        if (item.isDir) {
            folders.push_back(item.path);
            folderItems.push_back(result.items.size());
        } else {
            item.sizeBytes = statted ? st.st_size : 0;
        }
        result.items.push_back(std::move(item));
    }
    ::closedir(dir);
    // All folders are sized by one parallel walk.
    const std::vector<int64_t> sizes = DirSizes(folders);
    for (size_t i = 0; i < folders.size(); ++i)
        result.items[folderItems[i]].sizeBytes = sizes[i];
    std::sort(result.items.begin(), result.items.end(), [](const Item& a, const Item& b) {
        if (a.sizeBytes != b.sizeBytes)
            return a.sizeBytes > b.sizeBytes;
        return a.name < b.name;
    });
    return result;
}

std::optional<std::string> SafeToRemove(
    const std::string& path, const std::vector<CleanupTarget>& targets, Inside* inside, const std::string& home)
{
    if (path.empty() || path[0] != '/')
        return std::string("caminho precisa ser absoluto");
    const std::string cleaned = cleanLexical(path);
    for (const auto& t : targets) {
        const std::string root = cleanLexical(t.path);
        if (root == "/")
            continue; // never a whole file system
        if (strictlyBelow(cleaned, root)) {
            if (!home.empty() && (sameOrAbove(cleaned, cleanLexical(home)) || sameOrAbove(cleaned, resolved(home))))
                return cleaned + " contém a pasta pessoal; remoção recusada";
            for (const auto& other : targets) {
                if (sameOrAbove(cleaned, cleanLexical(other.path)))
                    return cleaned + " contém uma pasta de limpeza; remoção recusada";
            }
            if (inside)
                *inside = { cleaned, root };
            return std::nullopt;
        }
    }
    return cleaned + " fora das pastas de limpeza permitidas";
}

RemoveResult removePermanently(const Inside& inside)
{
    Walked w = walkToParent(inside);
    if (w.missing || w.result.status != 200)
        return w.result; // a vanished path counts as removed
    std::string firstError;
    removeAt(w.parent.get(), w.last, inside.path, firstError);
    if (!firstError.empty())
        return { 500, firstError };
    return {};
}

RemoveResult MoveToTrash(const std::string& trash, const Inside& inside)
{
    Walked w = walkToParent(inside);
    if (w.result.status != 200)
        return w.result;
    if (w.missing)
        return { 500, sysError("rename", inside.path, ENOENT) };
    const common::TrashOutcome moved = common::moveToTrash(w.parent.get(), w.last, { trash, inside.path }, inside.path);
    if (moved.error)
        return { 500, sysError(moved.step, moved.subject, moved.error) };
    return {};
}

} // namespace engine
