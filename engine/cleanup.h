#pragma once
// Cleanup targets, their scan, and the safe removal of an item inside one of them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api.h"

namespace engine {

struct CleanupTarget {
    std::string id;
    std::string label;
    std::string path;
    // A removal through an enclosing target may never take this folder along (a developer
    // cache inside the user's caches may go with them).
    bool guarded = true;
    // Its folders are read-only by design (Go's module cache): they are made writable for
    // the owner before an item goes, so the Trash can be emptied.
    bool readOnlyTree = false;
};

struct Item {
    std::string name;
    std::string path;
    bool isDir = false;
    int64_t sizeBytes = 0;
    std::string category;
};

// The targets and scan routes' records, keys in their fixed order.
Json toJson(const CleanupTarget& target);
Json toJson(const Item& item);

// Where a target's folder comes from.
enum class TargetBase {
    Home, // home joined with `rel`
    Absolute, // `rel` as it stands
    Cache, // $XDG_CACHE_HOME when absolute, else home joined with `rel`
    Downloads, // XDG_DOWNLOAD_DIR of the user folders, else home joined with `rel`
};
struct TargetRow {
    const char* id;
    const char* label;
    TargetBase base;
    const char* rel;
};

// The rows of this platform and of the other one (kept as data, tested alike).
const std::vector<TargetRow>& linuxTargetRows();
const std::vector<TargetRow>& macosTargetRows();

// Environment lookups the rows need; tests pass their own.
struct TargetEnv {
    std::string cacheHome; // $XDG_CACHE_HOME
    std::string configHome; // $XDG_CONFIG_HOME (holds user-dirs.dirs)
    std::string dataHome; // $XDG_DATA_HOME
    std::string cargoHome; // $CARGO_HOME
    std::string gradleHome; // $GRADLE_USER_HOME
    std::string ccacheDir; // $CCACHE_DIR
    std::string goCache; // `go env GOCACHE` when go is found, else $GOCACHE
    std::string goModCache; // `go env GOMODCACHE` when go is found, else $GOMODCACHE
    bool flatpak = false; // the flatpak tool is found
    // The process's environment variables alone (no tool is run, `flatpak` stays false).
    static TargetEnv fromEnvironment();
    // Those, then `go env` (time-limited) when go is on the PATH, and whether flatpak is.
    static TargetEnv fromProcess();
};
std::vector<CleanupTarget> targetsFrom(
    const std::vector<TargetRow>& rows, const std::string& home, const TargetEnv& env);

// The caches of developer tools on Linux (pip, npm, yarn, pnpm, Cargo, Go, Gradle, Maven,
// ccache, JetBrains IDEs) and the folder of Flatpak apps' data, each only when it is a real
// folder inside home.
std::vector<CleanupTarget> developerTargets(const std::string& home, const TargetEnv& env);
inline constexpr const char* kFlatpakTarget = "flatpak-leftovers";

// The targets of the platform the engine runs on, in table order. A home-based folder that
// is home, above or outside it, the root, or a link is left out; system rows stand as fixed.
std::vector<CleanupTarget> Targets(const std::string& home);

// The ids of the Flatpak apps installed for the user or the system (`flatpak list` and the
// installations' app folders); nullopt when flatpak cannot tell.
std::optional<std::set<std::string>> installedFlatpakApps(const std::string& home, const TargetEnv& env);
// The names in the Flatpak data folder `folder` that belong to no installed app.
std::vector<std::string> flatpakLeftovers(const std::string& folder, const std::set<std::string>& installed);

// The engine's home folder: $HOME, else the account's.
std::string homeFolder();

struct ScanResult {
    std::vector<Item> items;
    std::string error; // non-empty: the folder exists but could not be read
};
ScanResult ScanTarget(const std::string& path);

// nullopt when `path` lies strictly inside a target, else the refusal text. A path that is
// `home` or above it, or holds another target folder, is always refused. `inside` receives
// the cleaned path and the target it lies in.
struct Inside {
    std::string path;
    std::string target;
    std::string targetId;
    bool readOnlyTree = false;
};
std::optional<std::string> SafeToRemove(const std::string& path, const std::vector<CleanupTarget>& targets,
    Inside* inside = nullptr, const std::string& home = "");

// Outcome of a removal: status 200 on success, else 403 or 500 with the text.
struct RemoveResult {
    int status = 200;
    std::string error;
};

// Both walk from the target folder with O_NOFOLLOW and refuse (403) a path whose
// components between target and last element are links or not folders.
RemoveResult removePermanently(const Inside& inside);
// Into the freedesktop Trash folder `trash` (common/trash.h).
RemoveResult MoveToTrash(const std::string& trash, const Inside& inside);

} // namespace engine
