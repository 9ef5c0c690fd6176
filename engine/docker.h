#pragma once
// Docker's disk use: data folder, virtual disk, space report, inventory, prune and reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api.h"

namespace engine {

struct DockerCategory {
    std::string type;
    int64_t totalCount = 0, activeCount = 0, sizeBytes = 0, reclaimableBytes = 0;
};
struct DockerUsage {
    bool installed = false, daemonRunning = false, appRunning = false;
    std::string diskImagePath, dataFolder;
    int64_t actualBytes = 0, apparentBytes = 0;
    std::optional<std::vector<DockerCategory>> breakdown = std::vector<DockerCategory> {}; // nullopt → null
    // Where the daemon was looked for when not the CLI's own default ("unix:///run/user/1000/
    // docker.sock" for a rootless daemon), why it did not answer ("", "stopped", "permission")
    // and what starts it.
    std::string daemonHost, daemonProblem, startCommand;
};
struct DockerImage {
    std::string repository, tag;
    int64_t sizeBytes = 0, containers = 0;
    std::string createdSince;
};
struct DockerContainer {
    std::string name, image, status;
    int64_t sizeBytes = 0;
};
struct DockerVolume {
    std::string name;
    int64_t sizeBytes = 0, links = 0;
};
struct DockerInventory {
    std::vector<DockerImage> images;
    std::vector<DockerContainer> containers;
    std::vector<DockerVolume> volumes;
    int64_t buildCacheBytes = 0;
};

// The routes' answers, keys in their fixed order.
Json toJson(const DockerUsage& usage);
Json toJson(const DockerInventory& inventory);

// Where Docker lives on a platform: the application's marker, the settings files with
// their keys, the fallback data folders (relative to home), the virtual disk names.
struct DockerLayout {
    std::vector<std::string> appMarkers; // absolute; any existing → installed
    std::vector<std::string> homeMarkers; // relative to home
    std::vector<std::string> settingsFiles; // relative to home, read in order
    std::vector<std::string> settingsKeys;
    std::vector<std::string> fallbackFolders; // relative to home
    std::vector<std::string> diskNames;
};
const DockerLayout& linuxDockerLayout();
const DockerLayout& macosDockerLayout();
const DockerLayout& dockerLayout(); // of the platform the engine runs on

inline constexpr const char* errDockerRunning = "o Docker Desktop precisa estar fechado";

// JSON readers shared by the tool parsers.
std::string str(const Json* value);
int64_t atoi(const Json* value);

bool dockerInstalled(const std::string& home, const DockerLayout& layout = dockerLayout());
bool dockerAppRunning();
std::string dockerDataFolder(const std::string& home, const DockerLayout& layout = dockerLayout());
std::string diskImage(const std::string& folder, const DockerLayout& layout = dockerLayout());
int64_t duBytes(const std::string& path);

std::optional<std::vector<DockerCategory>> ParseSystemDF(std::string_view output);
DockerInventory ParseInventory(std::string_view output);
// Bytes named after "Total reclaimed space:" in prune's output, 0 when absent.
int64_t parseReclaimed(std::string_view output);

// The daemon's address for "docker -H" when the CLI would miss it: no DOCKER_HOST, no context
// of the user's choosing, no system socket, and a rootless daemon's socket under
// $XDG_RUNTIME_DIR. "" leaves the CLI to its own default.
std::string dockerHost(const std::string& home, const std::string& systemSocket = "/var/run/docker.sock");
// "docker" arguments with "-H host" in front when dockerHost names one.
std::vector<std::string> dockerArgs(const std::string& home, std::vector<std::string> args);
// Why "docker" could not reach the daemon, from its error text: "permission" or "stopped".
std::string daemonProblem(std::string_view error);
// What starts the daemon this account has: the rootless user service, Docker Desktop's user
// service, or the system service.
std::string dockerStartCommand(const std::string& home, const DockerLayout& layout = dockerLayout());

DockerUsage GetDockerUsage(const std::string& home);
DockerInventory GetDockerInventory(const std::string& home);

struct DockerResult {
    int status = 200; // 200, 409 or 500
    std::string error;
    int64_t freedBytes = 0;
};
DockerResult PruneDocker(const std::string& home);
// "docker builder prune -f": the build cache alone.
DockerResult PruneBuildCache(const std::string& home);
// Bytes named after "Total:" (the builder's summary) or "Total reclaimed space:", 0 when absent.
int64_t parseBuilderReclaimed(std::string_view output);
DockerResult ResetDiskImage(const std::string& home);

} // namespace engine
