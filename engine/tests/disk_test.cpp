// Disks: df parsing, naming tables of both platforms, sizes written by people, the route.
#include <gtest/gtest.h>

#include "disk.h"
#include "harness.h"

using namespace enginetest;

// Of the eight lines three are kept. Dropped are both headers, whatever their case, the automount
// line whose second word is no number, the short line, and the one with x as its size.
TEST(ParseDF, BothLayoutsAndSkippedLines)
{
    const std::string out = "Filesystem     1024-blocks      Used Available Capacity Mounted on\n"
                            "/dev/sda2        100000    25000     75000      25% /\n"
                            "FILESYSTEM 1 2 3 4% /x\n"
                            "map auto_home 0 0 0 100% /System/Volumes/Data/home\n"
                            "/dev/disk3s1 2000 1000 1000 50% 10 20 34% /Volumes/My   Disk\n"
                            "short line\n"
                            "tmpfs 0 0 0 - /run/empty\n"
                            "/dev/sdb1 x 1 1 1% /mnt/bad\n";
    const auto disks = engine::ParseDF(out);
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].filesystem, "/dev/sda2");
    EXPECT_EQ(disks[0].totalBytes, 100000 * 1024LL);
    EXPECT_EQ(disks[0].usedBytes, 25000 * 1024LL);
    EXPECT_EQ(disks[0].freeBytes, 75000 * 1024LL);
    EXPECT_DOUBLE_EQ(disks[0].usedRatio, 0.25);
    EXPECT_EQ(disks[0].mountedOn, "/");
    // The macOS layout has three inode fields before the mount point, which must not end up in the
    // name. Runs of blanks in the name shrink to one, since the line is split into words.
    EXPECT_EQ(disks[1].mountedOn, "/Volumes/My Disk");
    EXPECT_EQ(disks[2].mountedOn, "/run/empty");
    // A total of 0 must give the ratio 0 and not a division by zero; the "-" as capacity doesn't
    // drop the line.
    EXPECT_EQ(disks[2].usedRatio, 0.0);
}

// Precedence matters more than single matches: overlay is the main disk at / but system elsewhere,
// and /boot is system although it sits on a /dev disk. Under /srv a /dev disk is a volume, while a
// network share is other and keeps its full path as name.
TEST(Classify, LinuxTable)
{
    struct Case {
        const char* fs;
        const char* mount;
        const char* name;
        const char* kind;
    } cases[] = {
        { "/dev/sda2", "/", "Disco do sistema", "main" },
        { "overlay", "/", "Disco do sistema", "main" },
        { "/dev/sda3", "/home", "Dados do usuário", "data" },
        { "/dev/sdb1", "/media/ana/PEN", "PEN", "volume" },
        { "/dev/sdc1", "/run/media/ana/Fotos 2", "Fotos 2", "volume" },
        { "server:/x", "/mnt/nas", "nas", "volume" },
        { "/dev/loop3", "/snap/core/1", "Sistema (1)", "system" },
        { "tmpfs", "/run", "Sistema (run)", "system" },
        { "devtmpfs", "/dev", "Sistema (dev)", "system" },
        { "overlay", "/var/lib/docker/x/merged", "Sistema (merged)", "system" },
        { "squashfs", "/opt/s", "Sistema (s)", "system" },
        { "/dev/sda1", "/boot", "Sistema (boot)", "system" },
        { "/dev/sda1", "/boot/efi", "Sistema (efi)", "system" },
        { "/dev/nvme0n1p4", "/srv/data", "data", "volume" },
        { "server:/y", "/srv/remote", "/srv/remote", "other" },
    };
    for (const auto& c : cases) {
        const auto nk = engine::classifyWith(engine::linuxClassifyRules(), c.fs, c.mount);
        EXPECT_EQ(nk.name, c.name) << c.mount;
        EXPECT_EQ(nk.kind, c.kind) << c.mount;
    }
}

// The simulator path lies below /System/Volumes/Data, so it has to be told apart from the data
// volume and from system mounts such as Data/home. Unlike on Linux, /dev counts as other.
TEST(Classify, MacosTable)
{
    struct Case {
        const char* fs;
        const char* mount;
        const char* name;
        const char* kind;
    } cases[] = {
        { "/dev/disk3s1s1", "/", "Macintosh HD (Sistema)", "main" },
        { "/dev/disk3s5", "/System/Volumes/Data", "Macintosh HD - Dados do Usuário", "data" },
        { "/dev/disk4s1", "/Volumes/My Disk", "My Disk", "volume" },
        { "/dev/disk5s1", "/System/Volumes/Data/Library/Developer/CoreSimulator/Volumes/iOS_21A", "iOS_21A",
            "simulator" },
        { "/dev/disk3s6", "/System/Volumes/VM", "macOS Sistema (VM)", "system" },
        { "/dev/disk9", "/private/var/x", "x", "volume" },
        { "map auto_home", "/System/Volumes/Data/home", "macOS Sistema (home)", "system" },
        { "devfs", "/dev", "/dev", "other" },
    };
    for (const auto& c : cases) {
        const auto nk = engine::classifyWith(engine::macosClassifyRules(), c.fs, c.mount);
        EXPECT_EQ(nk.name, c.name) << c.mount;
        EXPECT_EQ(nk.kind, c.kind) << c.mount;
    }
}

// Units are powers of 1000 even when written with an i: "2.3 GiB" gives 2300000000. A number
// without a unit gives 0. The size may stand anywhere in the text, so "1KX 5B" gives 5 and "1e3B"
// gives 3. Values too large for the type stop at INT64_MAX.
TEST(ParseHumanSize, Table)
{
    const std::pair<const char*, int64_t> cases[] = {
        { "1.5GB", 1500000000 },
        { "512kB", 512000 },
        { "2.3 GiB", 2300000000 },
        { "1.2GB (50%)", 1200000000 },
        { "0B", 0 },
        { "42", 0 },
        { "", 0 },
        { "  7 B  ", 7 },
        { "1.2.3GB", 0 },
        { "3 iB", 0 },
        { "10TB", 10000000000000 },
        { "abc 4MB", 4000000 },
        { "1KX 5B", 5 },
        { "2.5MiB", 2500000 },
        { "1e3B", 3 },
        { "99999999999999TB", INT64_MAX },
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(engine::ParseHumanSize(text), bytes) << text;
}

// The fake lists the disks out of order, so the order in the reply must come from the kind: main,
// data, volume, system, other.
TEST(DisksRoute, SortedByKindFromTheFakeDf)
{
    Engine engine;
    engine.tools().add("df",
        "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
        "tmpfs 100 0 100 0% /run\n"
        "/dev/sdb1 10 5 5 50% /media/ana/USB\n"
        "nas:/x 10 5 5 50% /srv/nas\n"
        "/dev/sda3 40 10 30 25% /home\n"
        "/dev/sdc1 10 1 9 10% /media/ana/Other\n"
        "/dev/sda2 80 20 60 25% /\n");
    const Reply r = engine.get("/api/v1/disks");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json disks = *r.json();
    std::vector<std::string> order;
    for (const auto& d : disks)
        order.push_back(d["mountedOn"].get<std::string>());
    // Disks of one kind keep the order of df: USB stays before Other, which sorting by name would
    // swap.
    EXPECT_EQ(
        order, (std::vector<std::string> { "/", "/home", "/media/ana/USB", "/media/ana/Other", "/run", "/srv/nas" }));
    EXPECT_EQ(disks[0].dump(),
        R"({"filesystem":"/dev/sda2","totalBytes":81920,"usedBytes":20480,"freeBytes":61440,"usedRatio":0.25,"mountedOn":"/","name":"Disco do sistema","kind":"main"})");
    EXPECT_EQ(engine.tools().calls("df"), (std::vector<std::string> { "-kP" }));
}

TEST(DisksRoute, FailuresAndEmptyOutput)
{
    Engine engine;
    Reply r = engine.get("/api/v1/disks");
    EXPECT_EQ(r.status, 500) << "no df on the search path";
    // rfind with position 0 tests for a prefix, so the reason after it may vary.
    EXPECT_EQ(r.json().value()["error"].get<std::string>().rfind("df -kP: ", 0), 0u);
    // A failing exit status wins over output that was printed.
    engine.tools().add("df", "Filesystem 1024-blocks\n", 1);
    r = engine.get("/api/v1/disks");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json().value()["error"], "df -kP: exit status 1");
    // A df that succeeds without a usable line is no error: the reply is 200 with null, not an
    // empty array. The last text has too few fields to be a disk.
    for (const char* out : { "", "Filesystem 1024-blocks Used Available Capacity Mounted on\n", "/dev/sda 1 2" }) {
        engine.tools().add("df", out);
        r = engine.get("/api/v1/disks");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "null\n") << out;
    }
}
