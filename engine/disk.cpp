/*
 * Runs df, turns its rows into Disk records with a display name and a kind, and reads sizes as
 * people write them. ListDisks is the full path: the text goes to ParseDF, which classifies a row
 * as soon as its numbers are read; then, except on Apple systems, keepUserDisks drops system
 * mounts and repeated devices, and sortDisks orders what is left. Kinds are plain strings, so the
 * rule tables, kindRank and the "volume" test in classifyWith must spell them alike. The size
 * functions at the end stand apart from the disks: matchHumanSize marks out number and unit, and
 * humanSizeBytes computes the value.
 */
#include "disk.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "api.h"
#include "process.h"

namespace engine {

namespace {

// The pieces are views into `line`, so the text behind it must outlive them. A run of white space
// counts as one separator, so no piece is empty and a blank line gives an empty list.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole text must be one number that fits: "12K", "-", an empty field and an overflowing value
// are all refused, which lets ParseDF drop rows that are not data.
bool parseInt(std::string_view s, int64_t& v)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Only `a` is lowered, so `b` has to be passed in lower case already.
bool lowerEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// A fixed ASCII set, so the answer does not change with the locale as that of std::isspace can.
bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool digitOrDot(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

} // namespace

// The type field is left out of the record; here it serves keepUserDisks alone.
Json toJson(const Disk& d)
{
    return {
        { "filesystem", d.filesystem },
        { "totalBytes", d.totalBytes },
        { "usedBytes", d.usedBytes },
        { "freeBytes", d.freeBytes },
        { "usedRatio", d.usedRatio },
        { "mountedOn", d.mountedOn },
        { "name", d.name },
        { "kind", d.kind },
    };
}

using W = ClassifyRule::When;
using N = ClassifyRule::Name;

// Order matters, as the first hit wins. "/dev/loop" and the two boot rows must stay above "/dev/":
// /dev/sda1 on /boot/efi becomes "Sistema (efi)" of kind "system", but would be a "volume" if the
// "/dev/" row came first. The last row catches whatever is left, such as a network share mounted
// outside the listed folders.
const std::vector<ClassifyRule>& linuxClassifyRules()
{
    static const std::vector<ClassifyRule> rules = {
        { W::MountIs, "/", N::Fixed, "Disco do sistema", "main" },
        { W::MountIs, "/home", N::Fixed, "Dados do usuário", "data" },
        { W::MountUnder, "/media/", N::MountPoint, "", "volume" },
        { W::MountUnder, "/run/media/", N::MountPoint, "", "volume" },
        { W::MountUnder, "/mnt/", N::MountPoint, "", "volume" },
        { W::FsUnder, "/dev/loop", N::Wrapped, "Sistema (", "system" },
        { W::FsIs, "squashfs", N::Wrapped, "Sistema (", "system" },
        { W::FsIs, "tmpfs", N::Wrapped, "Sistema (", "system" },
        { W::FsIs, "devtmpfs", N::Wrapped, "Sistema (", "system" },
        { W::FsIs, "overlay", N::Wrapped, "Sistema (", "system" },
        { W::MountIs, "/boot", N::Wrapped, "Sistema (", "system" },
        { W::MountIs, "/boot/efi", N::Wrapped, "Sistema (", "system" },
        { W::FsUnder, "/dev/", N::MountPoint, "", "volume" },
        { W::Always, "", N::MountPoint, "", "other" },
    };
    return rules;
}

// The exact "/System/Volumes/Data" row must stay above the "/System/Volumes/" prefix, which would
// otherwise claim the user's data as "system". For the same reason the "CoreSimulator" row comes
// before "/dev/", since a simulator image is mounted from a device too.
const std::vector<ClassifyRule>& macosClassifyRules()
{
    static const std::vector<ClassifyRule> rules = {
        { W::MountIs, "/", N::Fixed, "Macintosh HD (Sistema)", "main" },
        { W::MountIs, "/System/Volumes/Data", N::Fixed, "Macintosh HD - Dados do Usuário", "data" },
        { W::MountUnder, "/Volumes/", N::AfterPrefix, "", "volume" },
        { W::MountContains, "CoreSimulator", N::LastElement, "", "simulator" },
        { W::MountUnder, "/System/Volumes/", N::Wrapped, "macOS Sistema (", "system" },
        { W::FsUnder, "/dev/", N::LastElement, "", "volume" },
        { W::Always, "", N::MountPoint, "", "other" },
    };
    return rules;
}

namespace {

// Walks the table from the top; `when` picks the test and `name` picks how the display name is
// built. With the macOS table, /dev/disk4s1 on "/Volumes/Fotos" hits the "/Volumes/" row, and
// AfterPrefix cuts the prefix to leave "Fotos".
NameKind classifyByRule(const std::vector<ClassifyRule>& rules, std::string_view fs, std::string_view mount)
{
    // For "/" the last element is the empty string; a mount text without any slash is used whole.
    const size_t slash = mount.rfind('/');
    const std::string last(slash == std::string_view::npos ? mount : mount.substr(slash + 1));
    for (const auto& r : rules) {
        const std::string_view p = r.pattern;
        bool hit = false;
        switch (r.when) {
        case W::MountIs:
            hit = mount == p;
            break;
        case W::MountUnder:
            // substr cuts at the end of the text, so a mount shorter than the pattern compares
            // unequal instead of throwing.
            hit = mount.substr(0, p.size()) == p;
            break;
        case W::MountContains:
            hit = mount.find(p) != std::string_view::npos;
            break;
        case W::FsIs:
            hit = fs == p;
            break;
        case W::FsUnder:
            hit = fs.substr(0, p.size()) == p;
            break;
        case W::Always:
            hit = true;
            break;
        }
        if (!hit)
            continue;
        switch (r.name) {
        case N::Fixed:
            return { r.text, r.kind };
        case N::LastElement:
            return { last, r.kind };
        case N::AfterPrefix:
            return { std::string(mount.substr(p.size())), r.kind };
        case N::Wrapped:
            return { std::string(r.text) + last + ")", r.kind };
        case N::MountPoint:
            return { std::string(mount), r.kind };
        }
    }
    // Reached only with a table that has no matching row; both built-in tables end in an Always
    // row.
    return { std::string(mount), "other" };
}

} // namespace

// The label replaces the name after the rule has decided, and only for the kind "volume", so "/"
// keeps its fixed name even when its file system carries a label.
NameKind classifyWith(
    const std::vector<ClassifyRule>& rules, std::string_view fs, std::string_view mount, std::string_view label)
{
    NameKind nk = classifyByRule(rules, fs, mount);
    if (!label.empty() && nk.kind == "volume")
        nk.name = std::string(label);
    return nk;
}

NameKind classify(std::string_view fs, std::string_view mount, std::string_view label)
{
#ifdef __APPLE__
    return classifyWith(macosClassifyRules(), fs, mount, label);
#else
    return classifyWith(linuxClassifyRules(), fs, mount, label);
#endif
}

// The position in the list is the rank, lowest first. An unknown kind gets 5, the same as "other",
// and so sorts last.
int kindRank(std::string_view kind)
{
    static const char* order[] = { "main", "data", "volume", "simulator", "system", "other" };
    for (int i = 0; i < 6; ++i)
        if (kind == order[i])
            return i;
    return 5;
}

// Reads df's text line by line and skips what is not a data row. Untyped, "/dev/sda1 100 40 50 45%
// /" gives 100, 40 and 50 KiB and the mount point "/"; with `typed`, the columns after the first
// stand one place further right.
std::vector<Disk> ParseDF(std::string_view output, bool typed, LabelOf labels)
{
    const size_t skip = typed ? 1 : 0; // the type column
    std::vector<Disk> disks;
    size_t start = 0;
    // `<=` lets the empty piece after a final newline through once; it has no fields and is
    // skipped. `start` then passes the size and the loop ends.
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        const auto f = fields(output.substr(start, end - start));
        start = end + 1;
        // The count is tested first, so the indexes used below exist. A header in another language
        // passes this test but fails the number test that follows.
        if (f.size() < 6 + skip || lowerEquals(f[0], "filesystem"))
            continue;
        int64_t size = 0, used = 0, avail = 0;
        if (!parseInt(f[1 + skip], size) || !parseInt(f[2 + skip], used) || !parseInt(f[3 + skip], avail))
            continue;
        // The mount point normally follows the capacity column. An untyped row with a percentage
        // as its eighth field has three inode columns in between, so there the mount point starts
        // at field 8.
        size_t from = 5 + skip;
        if (!typed && f.size() >= 9 && !f[7].empty() && f[7].back() == '%')
            from = 8;
        std::string mount;
        // fields() has split a mount point that contains spaces, so its parts are joined again:
        // "/Volumes/My" and "Disk" give "/Volumes/My Disk".
        for (size_t i = from; i < f.size(); ++i) {
            if (i > from)
                mount += ' ';
            mount.append(f[i]);
        }
        Disk d;
        d.filesystem = std::string(f[0]);
        if (typed)
            d.type = std::string(f[1]);
        // Sizes beyond what 64 bits hold in bytes are clamped rather than wrapped.
        const auto bytes = [](int64_t kib) {
            return kib > INT64_MAX / 1024 ? INT64_MAX : kib < INT64_MIN / 1024 ? INT64_MIN : kib * 1024;
        };
        d.totalBytes = bytes(size);
        d.usedBytes = bytes(used);
        d.freeBytes = bytes(avail);
        // As df's Capacity: the blocks kept for root count neither as used nor as available.
        const double inUse = static_cast<double>(d.usedBytes) + static_cast<double>(d.freeBytes);
        // With 100 blocks in all, 40 used and 50 available, the ratio is 40 / 90, about 0.44, not
        // 0.40. File systems that report no blocks would divide by zero, hence the 0.0.
        d.usedRatio = inUse <= 0 ? 0.0 : static_cast<double>(d.usedBytes) / inUse;
        d.mountedOn = mount;
        // The lookup is by device. Without a lookup function the label is empty and the rule's
        // name stands.
        auto nk = classify(d.filesystem, d.mountedOn, labels ? labels(d.filesystem) : std::string());
        d.name = std::move(nk.name);
        d.kind = std::move(nk.kind);
        disks.push_back(std::move(d));
    }
    return disks;
}

void sortDisks(std::vector<Disk>& disks)
{
    // Insertion sort: stable, and the lists are short.
    for (size_t i = 1; i < disks.size(); ++i) {
        // The strict `<` stops at an equal rank, which is what keeps disks of one kind in df's
        // order.
        for (size_t j = i; j > 0 && kindRank(disks[j].kind) < kindRank(disks[j - 1].kind); --j)
            std::swap(disks[j], disks[j - 1]);
    }
}

// An empty `type` means df gave no type column; the device name is then tested in its place.
bool userFileSystem(std::string_view type, std::string_view fs, std::string_view mount, int64_t totalBytes)
{
    static const std::set<std::string_view> pseudo = { "tmpfs", "devtmpfs", "ramfs", "squashfs", "proc", "sysfs",
        "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf", "autofs",
        "fusectl", "configfs", "hugetlbfs", "efivarfs", "binfmt_misc", "nsfs", "rpc_pipefs", "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.snapfuse", "erofs" };
    // Without a type column the device name of these file systems is their type, by custom.
    if (pseudo.count(type.empty() ? fs : type) != 0)
        return false;
    // In a container the root itself is an overlay and holds the files; on a host, overlays at
    // other paths are layers of containers.
    if ((type == "overlay" || (type.empty() && fs == "overlay")) && mount != "/")
        return false;
    if (fs.substr(0, 9) == "/dev/loop" || mount == "/boot/efi" || mount == "/efi")
        return false;
    return totalBytes >= (int64_t(1) << 30);
}

// Filtering comes before the search for the same device, so a rejected mount cannot take a
// device's place.
void keepUserDisks(std::vector<Disk>& disks)
{
    std::vector<Disk> kept;
    for (auto& d : disks) {
        if (!userFileSystem(d.type, d.filesystem, d.mountedOn, d.totalBytes))
            continue;
        const auto same = std::find_if(
            kept.begin(), kept.end(), [&](const Disk& k) { return k.filesystem == d.filesystem; });
        // A shorter mount point takes over the slot already held, so the order stays that of first
        // appearance: /dev/sda2 on "/home" and then on "/" leaves "/" in the first one's place. At
        // equal length the earlier row stays.
        if (same == kept.end())
            kept.push_back(std::move(d));
        else if (d.mountedOn.size() < same->mountedOn.size())
            *same = std::move(d); // a bind mount or subvolume of a device shown at a shorter path
    }
    disks = std::move(kept);
}

std::string deviceLabel(std::string_view device)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (device.substr(0, 5) != "/dev/")
        return {};
    // The links are resolved on both sides, so a name such as /dev/mapper/data matches a label
    // entry that leads to the same device node by another route.
    const fs::path target = fs::canonical(fs::path(std::string(device)), ec);
    if (ec)
        return {};
    // With `ec`, a missing by-label folder gives an empty loop rather than an exception, and the
    // device simply has no label.
    for (const auto& entry : fs::directory_iterator("/dev/disk/by-label", ec)) {
        std::error_code e;
        // A link that cannot be resolved is passed over and does not end the search.
        if (fs::canonical(entry.path(), e) != target || e)
            continue;
        // udev writes unsafe bytes as \xNN (a space as \x20).
        const std::string raw = entry.path().filename().string();
        std::string label;
        for (size_t i = 0; i < raw.size(); ++i) {
            unsigned v = 0;
            // The end-pointer test demands two hex digits: "My\x20Disk" becomes "My Disk", while a
            // sequence with fewer stays as written. The loop's own step adds the fourth character
            // to the three skipped below.
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x'
                && std::from_chars(raw.data() + i + 2, raw.data() + i + 4, v, 16).ptr == raw.data() + i + 4) {
                label += static_cast<char>(v);
                i += 3;
            } else {
                label += raw[i];
            }
        }
        return label;
    }
    return {};
}

DiskList ListDisks()
{
    DiskList list;
#ifdef __APPLE__
    // -k fixes the unit at 1024 bytes, which ParseDF multiplies by, and -P keeps each file system
    // on one line.
    const char* args = "-kP";
    const bool typed = false;
#else
    const char* args = "-kPT";
    const bool typed = true;
#endif
    const ToolResult r = runTool("df", { args });
    if (!r.ok) {
        list.error = std::string("df ") + args + ": " + r.error;
        return list;
    }
    list.disks = ParseDF(r.out, typed, deviceLabel);
    // Taken before the filter, so a list that keepUserDisks empties can be told from df output
    // without a readable row.
    list.anyLine = !list.disks->empty();
#ifndef __APPLE__
    keepUserDisks(*list.disks);
#endif
    sortDisks(*list.disks);
    return list;
}

// Matches by hand, without a regular expression. In "1.5 GiB (30%)" the number is "1.5", the unit
// "GiB", and `end` points at the space after it. Text after the B is not looked at, so "12 bytes"
// reads as 12 B.
std::optional<HumanSize> matchHumanSize(std::string_view s, size_t at)
{
    if (at >= s.size() || !digitOrDot(s[at]))
        return std::nullopt;
    size_t i = at;
    while (i < s.size() && digitOrDot(s[i]))
        ++i;
    HumanSize m;
    m.number = s.substr(at, i - at);
    while (i < s.size() && space(s[i]))
        ++i;
    const size_t unitStart = i;
    const auto is
        = [&](size_t k, char c) { return k < s.size() && std::toupper(static_cast<unsigned char>(s[k])) == c; };
    // `i` moves on to the B only if one follows: in "5KiB" it goes from K over i to B. In "5K" it
    // stays on the K and the B test below refuses the match.
    if (is(i, 'K') || is(i, 'M') || is(i, 'G') || is(i, 'T')) {
        // "[KMGT]?" gives way when nothing unit-like follows the letter.
        const size_t k = i + 1 + (is(i + 1, 'I') ? 1 : 0);
        if (is(k, 'B'))
            i = k;
    }
    if (is(i, 'I') && is(i + 1, 'B'))
        ++i;
    if (!is(i, 'B'))
        return std::nullopt;
    m.unit = s.substr(unitStart, i + 1 - unitStart);
    m.end = i + 1;
    return m;
}

// Tries each run of digits and dots once, at its start. "3 files, 1.5GB" fails at "3", where no
// unit follows, and succeeds at "1.5".
std::optional<HumanSize> findHumanSize(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (!digitOrDot(s[i]) || (i > 0 && digitOrDot(s[i - 1])))
            continue; // a later start in a run ends alike
        if (auto m = matchHumanSize(s, i))
            return m;
    }
    return std::nullopt;
}

// Both spellings of a unit count in powers of 1000, so "2KB" and "2KiB" each give 2000. An
// unreadable number gives 0.
int64_t humanSizeBytes(const HumanSize& m)
{
    const std::string num(m.number);
    char* end = nullptr;
    double value = std::strtod(num.c_str(), &end);
    if (num.empty() || end != num.c_str() + num.size())
        value = 0; // 1.2.3 and the like
    std::string unit;
    for (char c : m.unit)
        if (!space(c))
            unit += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double mult = 0;
    if (unit == "B")
        mult = 1;
    else if (unit == "KB" || unit == "KIB")
        mult = 1e3;
    else if (unit == "MB" || unit == "MIB")
        mult = 1e6;
    else if (unit == "GB" || unit == "GIB")
        mult = 1e9;
    else if (unit == "TB" || unit == "TIB")
        mult = 1e12;
    const double bytes = mult * value + 0.5;
    // Written as a negation so that NaN is caught as well. The limit lies just below the largest
    // int64_t, about 9.223e18, which keeps the cast below defined.
    if (!(bytes < 9.2e18))
        return INT64_MAX;
    return static_cast<int64_t>(bytes);
}

int64_t ParseHumanSize(std::string_view text)
{
    const auto m = findHumanSize(text);
    return m ? humanSizeBytes(*m) : 0;
}

} // namespace engine
