#pragma once
// Mounted file systems from df, their display names and kinds; human-written sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api.h"

namespace engine {

struct Disk {
    std::string filesystem;
    int64_t totalBytes = 0;
    int64_t usedBytes = 0;
    int64_t freeBytes = 0;
    double usedRatio = 0;
    std::string mountedOn;
    std::string name;
    std::string kind;
    std::string type; // the file-system type when df listed it (df -T), else empty
};

// The disks route's record, keys in their fixed order (a ratio that is not a number as null).
Json toJson(const Disk& disk);

// One row of the naming table; the first row whose condition holds decides.
struct ClassifyRule {
    enum class When { MountIs, MountUnder, MountContains, FsIs, FsUnder, Always } when;
    const char* pattern;
    enum class Name { Fixed, LastElement, AfterPrefix, Wrapped, MountPoint } name;
    const char* text; // Fixed: the name; Wrapped: the text before the last element (")" follows)
    const char* kind;
};

const std::vector<ClassifyRule>& linuxClassifyRules();
const std::vector<ClassifyRule>& macosClassifyRules();

struct NameKind {
    std::string name;
    std::string kind;
};
// `label` (the file system's label, may be empty) names a "volume" in place of its mount point.
NameKind classifyWith(const std::vector<ClassifyRule>& rules, std::string_view filesystem, std::string_view mountedOn,
    std::string_view label = {});
// With the table of the platform the engine runs on.
NameKind classify(std::string_view filesystem, std::string_view mountedOn, std::string_view label = {});

int kindRank(std::string_view kind);

// `typed`: the layout of df -kPT, with the file-system type as the second column.
// `labels` gives a device's label ("/dev/sdb1" → "Fotos"), none when it has none.
using LabelOf = std::string (*)(std::string_view device);
std::vector<Disk> ParseDF(std::string_view output, bool typed = false, LabelOf labels = nullptr);
// Stable sort by kind rank.
void sortDisks(std::vector<Disk>& disks);

// Whether a file system holds the user's files: no pseudo or in-memory file system, no
// image (snap's squashfs, loop devices), no container layer but a container's own "/", no
// EFI partition, nothing under 1 GiB.
bool userFileSystem(std::string_view type, std::string_view filesystem, std::string_view mountedOn, int64_t totalBytes);
// The disks that hold the user's files, each device once (under its shortest mount point),
// in their order.
void keepUserDisks(std::vector<Disk>& disks);

// The label udev gives `device` (/dev/disk/by-label), empty when none.
std::string deviceLabel(std::string_view device);

struct DiskList {
    std::optional<std::vector<Disk>> disks; // nullopt with an error
    bool anyLine = false; // some line of df's output was read (null JSON when none was)
    std::string error;
};
DiskList ListDisks();

// A size written by a person: digits and dots, optional white space, a unit matching
// [KMGT]?i?B in any letter case (the unit's white space excluded).
struct HumanSize {
    std::string_view number;
    std::string_view unit;
    size_t end = 0; // just past the unit
};
// Such a size starting exactly at `at`.
std::optional<HumanSize> matchHumanSize(std::string_view text, size_t at);
// The leftmost one in `text`.
std::optional<HumanSize> findHumanSize(std::string_view text);
int64_t humanSizeBytes(const HumanSize& size);

// Multiplier × number + 0.5 cut to an integer; 0 when no size can be read.
int64_t ParseHumanSize(std::string_view text);

} // namespace engine
