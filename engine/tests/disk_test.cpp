// Disks: df parsing, naming tables of both platforms, sizes written by people, the route.
#include <gtest/gtest.h>

#include "disk.h"
#include "harness.h"

using namespace enginetest;

TEST(ParseDF, BothLayoutsAndSkippedLines)
{
    // Three of the eight lines survive: sda2, disk3s1 and tmpfs. Dropped are the header in either
    // case, the filesystem name with a space in it, the line with too few fields and the one with
    // x as its size. The disk3s1 line has the macOS layout, with three inode columns before the
    // mount point.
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
    // df counts blocks of 1024 bytes, and the results are in bytes: 100000 blocks become
    // 102400000.
    EXPECT_EQ(disks[0].totalBytes, 100000 * 1024LL);
    EXPECT_EQ(disks[0].usedBytes, 25000 * 1024LL);
    EXPECT_EQ(disks[0].freeBytes, 75000 * 1024LL);
    EXPECT_DOUBLE_EQ(disks[0].usedRatio, 0.25);
    EXPECT_EQ(disks[0].mountedOn, "/");
    // The mount point is the rest of the line, spaces included, but a run of spaces comes out as
    // one.
    EXPECT_EQ(disks[1].mountedOn, "/Volumes/My Disk");
    EXPECT_EQ(disks[2].mountedOn, "/run/empty");
    // Used and available are both 0 here, so the share is set to 0.0 and not worked out as 0 ÷ 0.
    // The "-" in the capacity column doesn't get the line dropped.
    EXPECT_EQ(disks[2].usedRatio, 0.0);
}

TEST(Classify, LinuxTable)
{
    // fs and mount go in, name and kind are expected back. The mount point can outweigh the
    // filesystem: overlay is "main" on / and "system" under /var/lib/docker. For /srv it is the
    // source that decides: a /dev/ device is a "volume", server:/y is "other".
    struct Case {
        const char* fs;
        const char* mount;
        const char* name;
        const char* kind;
    } cases[] = {
        { "/dev/sda2", "/", "Disco do sistema", "main" },
        { "overlay", "/", "Disco do sistema", "main" },
        { "/dev/sda3", "/home", "Dados do usuário", "data" },
        { "/dev/sdb1", "/media/ana/PEN", "/media/ana/PEN", "volume" },
        { "/dev/sdc1", "/run/media/ana/Fotos 2", "/run/media/ana/Fotos 2", "volume" },
        { "server:/x", "/mnt/nas", "/mnt/nas", "volume" },
        { "/dev/loop3", "/snap/core/1", "Sistema (1)", "system" },
        { "tmpfs", "/run", "Sistema (run)", "system" },
        { "devtmpfs", "/dev", "Sistema (dev)", "system" },
        { "overlay", "/var/lib/docker/x/merged", "Sistema (merged)", "system" },
        { "squashfs", "/opt/s", "Sistema (s)", "system" },
        { "/dev/sda1", "/boot", "Sistema (boot)", "system" },
        { "/dev/sda1", "/boot/efi", "Sistema (efi)", "system" },
        { "/dev/nvme0n1p4", "/srv/data", "/srv/data", "volume" },
        { "server:/y", "/srv/remote", "/srv/remote", "other" },
    };
    for (const auto& c : cases) {
        // The rule table is passed in, so the Linux and the macOS tables can both be tested on
        // either platform. System entries are named after the last part of the mount point, so
        // /snap/core/1 gives "Sistema (1)".
        const auto nk = engine::classifyWith(engine::linuxClassifyRules(), c.fs, c.mount);
        EXPECT_EQ(nk.name, c.name) << c.mount;
        EXPECT_EQ(nk.kind, c.kind) << c.mount;
    }
}

TEST(Classify, ALabelNamesAVolumeOnly)
{
    // The fourth argument is the label. It replaces the mount path as the name for the two
    // volumes, while / and /boot keep their fixed names even though a label is given.
    const auto& rules = engine::linuxClassifyRules();
    EXPECT_EQ(engine::classifyWith(rules, "/dev/sdb1", "/media/ana/3A4F-11C2", "Fotos 2").name, "Fotos 2");
    EXPECT_EQ(engine::classifyWith(rules, "/dev/nvme0n1p4", "/srv/data", "dados").name, "dados");
    EXPECT_EQ(engine::classifyWith(rules, "/dev/sda2", "/", "debian-root").name, "Disco do sistema");
    EXPECT_EQ(engine::classifyWith(rules, "/dev/sda1", "/boot", "boot").name, "Sistema (boot)");
}

TEST(UserFileSystem, Table)
{
    // 64-bit, since sizes such as 2000 * gib are far beyond what an int holds.
    constexpr int64_t gib = int64_t(1) << 30;
    struct Case {
        const char* type;
        const char* fs;
        const char* mount;
        // In bytes. The smallest size shown is 1 GiB, inclusive: /boot with exactly that is shown,
        // /media/ana/tiny with 1024 bytes less is not. Size alone isn't enough, as /efi with 2 GiB
        // stays hidden.
        int64_t size;
        bool shown;
    } cases[] = {
        { "ext4", "/dev/sda2", "/", 100 * gib, true },
        { "btrfs", "/dev/sda3", "/home", 400 * gib, true },
        { "vfat", "/dev/sdb1", "/media/ana/PEN", 16 * gib, true },
        { "nfs4", "nas:/x", "/mnt/nas", 2000 * gib, true },
        { "overlay", "overlay", "/", 60 * gib, true },
        { "overlay", "overlay", "/var/lib/docker/overlay2/ab/merged", 60 * gib, false },
        { "tmpfs", "tmpfs", "/run", 2 * gib, false },
        { "tmpfs", "none", "/dev/shm", 8 * gib, false },
        { "devtmpfs", "udev", "/dev", 8 * gib, false },
        { "squashfs", "/dev/loop3", "/snap/core22/1380", 2 * gib, false },
        { "ext4", "/dev/loop7", "/mnt/image", 4 * gib, false },
        { "proc", "proc", "/proc", 0, false },
        { "sysfs", "sysfs", "/sys", 0, false },
        { "cgroup2", "cgroup2", "/sys/fs/cgroup", 0, false },
        { "vfat", "/dev/sda1", "/boot/efi", 1 * gib, false },
        { "vfat", "/dev/sda1", "/efi", 2 * gib, false },
        { "ext4", "/dev/sda4", "/boot", 1 * gib, true },
        { "ext4", "/dev/sdc1", "/media/ana/tiny", gib - 1024, false },
        { "", "tmpfs", "/run/user/1000", 2 * gib, false },
        { "", "overlay", "/", 60 * gib, true },
        { "", "/dev/sda2", "/", 100 * gib, true },
    };
    // Rows with an empty type stand for a df that gives none; the filesystem name is then used, so
    // "tmpfs" is still hidden. A loop device is hidden even when it holds ext4, and overlay is
    // shown on / alone.
    for (const auto& c : cases)
        EXPECT_EQ(engine::userFileSystem(c.type, c.fs, c.mount, c.size), c.shown) << c.type << " " << c.mount;
}

TEST(KeepUserDisks, EachDeviceOnceUnderItsShortestMountPoint)
{
    // /dev/sda3 comes three times, with /home ahead of /, so keeping the first line seen would
    // give the wrong mount point. The tmpfs line is about 3.8 GiB, above the size limit, and is
    // dropped for its type.
    const auto disks = engine::ParseDF("Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                                       "/dev/sda3 btrfs 400000000 1000 2000 1% /home\n"
                                       "tmpfs tmpfs 4000000 0 4000000 0% /run\n"
                                       "/dev/sda3 btrfs 400000000 1000 2000 1% /\n"
                                       "/dev/sda3 btrfs 400000000 1000 2000 1% /var/lib/x\n"
                                       "/dev/sdb1 ext4 4000000 10 20 1% /mnt/b\n",
        true);
    // keepUserDisks changes the list it is given, so it works on a copy and the parsed list stays
    // whole.
    auto kept = disks;
    engine::keepUserDisks(kept);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].mountedOn, "/");
    EXPECT_EQ(kept[0].type, "btrfs");
    EXPECT_EQ(kept[1].mountedOn, "/mnt/b");
}

TEST(Classify, MacosTable)
{
    // The rule for /System/Volumes/Data must not swallow what is mounted below it: the
    // CoreSimulator volume is "simulator" and .../Data/home is "system". Unlike on Linux, volumes
    // are named after the last part of the path, "My Disk" and not /Volumes/My Disk.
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

TEST(ParseHumanSize, Table)
{
    // Units count in thousands even when written with an i: "2.3 GiB" gives 2300000000. A number
    // without a unit gives 0. Text that doesn't fit is passed over until a size is found, so "1KX
    // 5B" gives 5, and "1e3B" gives 3 because exponents aren't read. 99999999999999TB is about
    // 10^26 bytes, beyond int64_t, and stops at INT64_MAX.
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

TEST(ParseDF, TypedLayoutAndTheShareOfDf)
{
    // 100 blocks, 35 used, 50 available: 15 kept for root, so 35 ÷ 85 in use as df says.
    const auto disks = engine::ParseDF("Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                                       "/dev/vda ext4 100 35 50 42% /srv/my  data\n"
                                       "/dev/vdb ext4 100 35 50 42%\n"
                                       "/dev/vdc 100 35 50 42% /x\n",
        true);
    // The second line has no mount point. The third has no type, so with the typed layout its
    // columns shift by one and "42%" lands where the available blocks belong. Both are dropped.
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].type, "ext4");
    EXPECT_EQ(disks[0].totalBytes, 100 * 1024);
    // Free is what df calls available, 50 blocks, and not total minus used, which would be 65.
    EXPECT_EQ(disks[0].freeBytes, 50 * 1024);
    EXPECT_DOUBLE_EQ(disks[0].usedRatio, 35.0 / 85.0);
    EXPECT_EQ(disks[0].mountedOn, "/srv/my data");
}

TEST(DisksRoute, SortedByKindFromTheFakeDf)
{
    Engine engine;
    // Sizes in KiB: 1 GiB is 1048576.
    engine.tools().add("df",
        "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
        "tmpfs tmpfs 2000000 0 2000000 0% /run\n"
        "/dev/sdb1 vfat 2000000 1000000 1000000 50% /media/ana/USB\n"
        "nas:/x nfs4 2000000 1000000 1000000 50% /srv/nas\n"
        "/dev/sda3 ext4 4000000 1000000 3000000 25% /home\n"
        "/dev/sdc1 ext4 2000000 100000 900000 10% /media/ana/Other\n"
        "/dev/sda1 vfat 524288 6000 518288 2% /boot/efi\n"
        "/dev/loop0 squashfs 2000000 2000000 0 100% /snap/core/1\n"
        "/dev/sda2 ext4 8000000 2000000 5000000 29% /\n");
    const Reply r = engine.get("/api/v1/disks");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json disks = *r.json();
    std::vector<std::string> order;
    for (const auto& d : disks)
        order.push_back(d["mountedOn"].get<std::string>());
    // Kinds come in the order main, data, volume, other. The two volumes stay as df listed them,
    // USB before Other, which is not alphabetical. /run, /boot/efi and the snap mount are left
    // out.
    EXPECT_EQ(order, (std::vector<std::string> { "/", "/home", "/media/ana/USB", "/media/ana/Other", "/srv/nas" }));
    // Compared as text, which fixes the field order too and shows that the filesystem type isn't
    // sent. The share is 2048000000 ÷ (2048000000 + 5120000000), about 0.286, and not used ÷
    // total, which would be 0.25.
    EXPECT_EQ(disks[0].dump(),
        R"({"filesystem":"/dev/sda2","totalBytes":8192000000,"usedBytes":2048000000,"freeBytes":5120000000,"usedRatio":0.2857142857142857,"mountedOn":"/","name":"Disco do sistema","kind":"main"})");
    // Exactly one run of df per request. -k gives 1024-byte blocks, -P keeps each filesystem on
    // one line and -T adds the type column that the parser is told to expect.
    EXPECT_EQ(engine.tools().calls("df"), (std::vector<std::string> { "-kPT" }));
}

TEST(DisksRoute, FailuresAndEmptyOutput)
{
    Engine engine;
    Reply r = engine.get("/api/v1/disks");
    EXPECT_EQ(r.status, 500) << "no df on the search path";
    // rfind(..., 0) == 0 means "starts with". Just the prefix is compared, leaving the wording of
    // the failure to run df open.
    EXPECT_EQ(r.json().value()["error"].get<std::string>().rfind("df -kPT: ", 0), 0u);
    // A failing df is an error even though it printed something; its output isn't parsed into an
    // empty answer.
    engine.tools().add("df", "Filesystem 1024-blocks\n", 1);
    r = engine.get("/api/v1/disks");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.json().value()["error"], "df -kPT: exit status 1");
    // No output, a header alone and a line with too few fields all leave nothing parsed. That is a
    // 200 with null, unlike the 500 for a df that fails.
    for (const char* out : { "", "Filesystem 1024-blocks Used Available Capacity Mounted on\n", "/dev/sda 1 2" }) {
        engine.tools().add("df", out);
        r = engine.get("/api/v1/disks");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "null\n") << out;
    }
    // Lines read, none of them a disk of the user's: an empty list, not "nothing read".
    engine.tools().add("df", "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                             "tmpfs tmpfs 2097152 0 2097152 0% /run\n");
    // The tmpfs line is 2097152 KiB, exactly 2 GiB, so it is parsed and then hidden for its type
    // and not for its size. Clients can thus tell [] from null.
    r = engine.get("/api/v1/disks");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[]\n");
}
