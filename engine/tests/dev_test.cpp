// Docker and simulator runtimes: parsers as pure functions, routes with recording fakes.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <map>

#include "android.h"
#include "docker.h"
#include "harness.h"
#include "process.h"
#include "simulators.h"

using namespace enginetest;

namespace {

} // namespace

// str gives text for strings and numbers and "" for booleans, null, objects and a null pointer, so
// a caller can pass a lookup result without testing its kind first. atoi yields an integer from
// either form of the number, since the tools' JSON carries counts both quoted and bare.
TEST(JsonReaders, StrAndAtoi)
{
    const Json v = Json::parse(R"({"s":"3","i":3,"f":2.5,"big":1e21,"t":true,"n":null,"o":{},"neg":-4})");
    const auto at = [&](const char* k) { return &v.at(k); };
    EXPECT_EQ(engine::str(at("s")), "3");
    EXPECT_EQ(engine::str(at("i")), "3");
    EXPECT_EQ(engine::str(at("f")), "2.5");
    // 1e21 is beyond the 64-bit integer range (about 9.2e18), so the digits have to be written out
    // from the floating-point value, without an exponent.
    EXPECT_EQ(engine::str(at("big")), "1000000000000000000000");
    for (const char* k : { "t", "n", "o" })
        EXPECT_EQ(engine::str(at(k)), "") << k;
    EXPECT_EQ(engine::str(nullptr), "");
    EXPECT_EQ(engine::atoi(at("s")), 3);
    EXPECT_EQ(engine::atoi(at("i")), 3);
    // A fraction is not cut down to 2: a value that is not a whole number reads as 0.
    EXPECT_EQ(engine::atoi(at("f")), 0);
    EXPECT_EQ(engine::atoi(at("neg")), -4);
}

// Each line is parsed on its own, so the warning, the indented line and the broken line do not
// spoil the others. TotalCount arrives once as "5" and once as 3, and both must give a count.
TEST(ParseSystemDF, SkipsWhatIsNotJson)
{
    const auto cats = engine::ParseSystemDF(
        "WARNING: something\n"
        "  {\"Type\":\"Images\",\"TotalCount\":\"5\",\"Active\":\"2\",\"Size\":\"1.5GB\",\"Reclaimable\":\"1.2GB "
        "(80%)\"}\n"
        "{broken\n"
        "{\"Type\":\"Volumes\",\"TotalCount\":3,\"Active\":1,\"Size\":\"300MB\",\"Reclaimable\":\"0B\"}");
    ASSERT_TRUE(cats);
    ASSERT_EQ(cats->size(), 2u);
    EXPECT_EQ((*cats)[0].type, "Images");
    EXPECT_EQ((*cats)[0].totalCount, 5);
    EXPECT_EQ((*cats)[0].activeCount, 2);
    // Size units are decimal: 1.5GB is 1.5 × 1,000,000,000. The reclaimable text "1.2GB (80%)"
    // gives 1200000000, with the percentage dropped.
    EXPECT_EQ((*cats)[0].sizeBytes, 1500000000);
    EXPECT_EQ((*cats)[0].reclaimableBytes, 1200000000);
    EXPECT_EQ((*cats)[1].totalCount, 3);
    // No readable line gives an empty optional instead of an empty list, which lets the usage
    // route tell unreadable output from nothing to show. "[1,2]" is valid JSON but not an object,
    // so it counts as unreadable too.
    for (const char* bad : { "", "not json", "{\"Type\":", "[1,2]" })
        EXPECT_FALSE(engine::ParseSystemDF(bad)) << bad;
}

// Images and volumes are ordered by size, largest first: c (2GB), a (1.2GB), b (300MB), and v2
// (5MB) before v1 (1MB). Containers keep their input order, as web (1kB) stays ahead of db (2kB).
// The stray 7 among the images is skipped, and an empty Names falls back to Name.
TEST(ParseInventory, SortsAndFallsBack)
{
    const auto inv = engine::ParseInventory(
        "noise\n"
        R"({"Images":[{"Repository":"a","Tag":"1","Size":"1.2GB","Containers":"2","CreatedSince":"2 days ago"},)"
        R"({"Repository":"b","Size":"300MB"},{"Repository":"c","Size":"2GB"},7],)"
        R"("Containers":[{"Names":"","Name":"web","Image":"nginx","Status":"Up","Size":"1kB"},{"Names":"db","Size":"2kB"}],)"
        R"("Volumes":[{"Name":"v1","Size":"1MB","Links":1},{"Name":"v2","Size":"5MB","Links":"0"}],)"
        R"("BuildCache":[{"Size":"1GB"},{"Size":"500MB"}]})"
        "\n{\"Images\":[{\"Repository\":\"later\"}]}\n");
    ASSERT_EQ(inv.images.size(), 3u);
    EXPECT_EQ(inv.images[0].repository, "c");
    EXPECT_EQ(inv.images[1].repository, "a");
    EXPECT_EQ(inv.images[1].containers, 2);
    EXPECT_EQ(inv.images[1].createdSince, "2 days ago");
    EXPECT_EQ(inv.images[2].repository, "b");
    ASSERT_EQ(inv.containers.size(), 2u);
    EXPECT_EQ(inv.containers[0].name, "web");
    EXPECT_EQ(inv.containers[1].name, "db");
    EXPECT_EQ(inv.volumes[0].name, "v2");
    EXPECT_EQ(inv.volumes[1].links, 1);
    // The build cache is reported as one sum: 1GB + 500MB = 1500000000.
    EXPECT_EQ(inv.buildCacheBytes, 1500000000);
    // A plain text line such as "noise" is passed over, but a line that opens like JSON and fails
    // to parse ends the search, even with a good line after it.
    EXPECT_TRUE(engine::ParseInventory("{bad\n{\"Images\":[{}]}").images.empty()) << "only the first JSON line counts";
}

// The input is an object keyed by identifier. An entry's own "identifier" wins over its key (B
// becomes "B-id"), the key serves when there is none (A), and a missing state reads as "Ready".
// Entries that have been used come latest first, so June precedes May.
TEST(ParseRuntimes, FieldsAndOrder)
{
    const auto used = engine::ParseRuntimes(R"(
    {"A":{"version":"17.5","build":"21F","sizeBytes":7.9e9,"deletable":true,"platformIdentifier":"com.apple.platform.appletvsimulator","lastUsedAt":"2024-05-01T10:00:00Z","mountPath":"/m","runtimeIdentifier":"r"},
     "B":{"identifier":"B-id","version":"9.0","platformIdentifier":"com.apple.platform.watchsimulator","lastUsedAt":"2024-06-01T10:00:00Z","state":"Unusable"}})");
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].identifier, "B-id");
    EXPECT_EQ(used[0].state, "Unusable");
    EXPECT_EQ(used[0].platform, "watchOS");
    EXPECT_EQ(used[1].identifier, "A");
    EXPECT_EQ(used[1].build, "21F");
    EXPECT_EQ(used[1].platform, "tvOS");
    // The size is written as 7.9e9, a floating-point number in JSON, and must still arrive as an
    // exact integer.
    EXPECT_EQ(used[1].sizeBytes, 7900000000);
    EXPECT_TRUE(used[1].deletable);
    EXPECT_EQ(used[1].state, "Ready");
    EXPECT_EQ(used[1].mountPath, "/m");
    EXPECT_EQ(used[1].runtimeIdentifier, "r");
    // Never used: by version text, greatest first (so 9.0 before 17.5).
    const auto unused = engine::ParseRuntimes(R"(
    {"D":{"version":"17.5","platformIdentifier":"com.apple.platform.iphonesimulator","deletable":"yes"},
     "C":{"version":"9.0","platformIdentifier":"com.apple.platform.xrsimulator","sizeBytes":"12"},
     "E":{"version":"17.5.1","platformIdentifier":"visionos"}})");
    ASSERT_EQ(unused.size(), 3u);
    EXPECT_EQ(unused[0].identifier, "C");
    EXPECT_EQ(unused[0].platform, "visionOS");
    // A size given as text is not converted here, unlike the counts in the Docker parsers: "12"
    // gives 0.
    EXPECT_EQ(unused[0].sizeBytes, 0);
    // As text, "17.5.1" is greater than its own prefix "17.5", so E comes before D.
    EXPECT_EQ(unused[1].identifier, "E");
    EXPECT_EQ(unused[1].platform, "visionOS");
    EXPECT_EQ(unused[2].identifier, "D");
    EXPECT_EQ(unused[2].platform, "iOS");
    // Only a real boolean makes a runtime deletable; the text "yes" leaves it false.
    EXPECT_FALSE(unused[2].deletable);
    for (const char* bad : { "", "[]", "{\"A\":1}", "{" })
        EXPECT_TRUE(engine::ParseRuntimes(bad).empty()) << bad;
}

// The identifier ends up as an argument of xcrun, so it has to begin with a letter or digit: a
// leading dash, as in "-rf", could be read as an option. Dots, dashes and underscores are accepted
// after that, while slashes, spaces and semicolons are refused.
TEST(RuntimeIdentifier, Rule)
{
    for (const char* good : { "A", "com.apple.x-1_2", "9abc" })
        EXPECT_TRUE(engine::validRuntimeIdentifier(good)) << good;
    for (const char* bad : { "", ".x", "-rf", "a/b", "a b", "a;b", "_x" })
        EXPECT_FALSE(engine::validRuntimeIdentifier(bad)) << bad;
}

// The layout is an argument, so the macOS and Linux rules both run on whichever system executes
// the test. The steps build up one home folder, and later checks rely on what earlier ones
// created.
TEST(DockerLayouts, BothPlatformsAsData)
{
    TempDir home;
    const auto& mac = engine::macosDockerLayout();
    const auto& linux = engine::linuxDockerLayout();
    // The default folder is reported only once it exists; an empty home gives "".
    EXPECT_EQ(engine::dockerDataFolder(home.path(), mac), "");
    makeDirs(home / "Library/Containers/com.docker.docker/Data/vms/0/data");
    EXPECT_EQ(
        engine::dockerDataFolder(home.path(), mac), home / "Library/Containers/com.docker.docker/Data/vms/0/data");
    EXPECT_EQ(engine::dockerDataFolder(home.path(), linux), "");
    makeDirs(home / ".docker/desktop/vms/0");
    EXPECT_EQ(engine::dockerDataFolder(home.path(), linux), home / ".docker/desktop/vms/0");
    // Settings: diskPath naming an existing file gives that file's folder.
    writeFile(home / "vm/disk/Docker.raw", "r");
    // The default macOS folder made above is still there, so this also shows that the settings
    // file outranks it.
    writeFile(home / "Library/Group Containers/group.com.docker/settings-store.json",
        Json { { "diskPath", home / "vm/disk/Docker.raw" } }.dump());
    EXPECT_EQ(engine::dockerDataFolder(home.path(), mac), home / "vm/disk");
    // An empty diskPath counts as not set, and the lookup moves on to dataFolder, which is used as
    // the folder itself.
    writeFile(
        home / ".docker/desktop/settings.json", Json { { "diskPath", "" }, { "dataFolder", home / "vm" } }.dump());
    EXPECT_EQ(engine::dockerDataFolder(home.path(), linux), home / "vm");
    EXPECT_EQ(engine::diskImage(home / "vm/disk", linux), home / "vm/disk/Docker.raw");
    // Without a data folder the image path stays empty instead of becoming "/Docker.raw" at the
    // root.
    EXPECT_EQ(engine::diskImage("", linux), "");
}

// The test framework builds a new fixture for each test, so every TEST_F starts with its own
// Engine, home and fake tools. tools().add sets what a fake prints and its exit status, and adding
// the same name again replaces the earlier answer. tools().calls returns the argument lines the
// fake was started with.
class Dev : public ::testing::Test {
protected:
    Engine engine;
    Json usage()
    {
        const Reply r = engine.get("/api/v1/docker/usage");
        // EXPECT does not stop the caller, and a body that is not JSON becomes a null value, so
        // the test goes on to its own checks.
        EXPECT_EQ(r.status, 200);
        return r.json().value_or(Json());
    }
};

TEST_F(Dev, NoDockerAtAll)
{
    // The body is compared as text, which pins the field order, the closing newline and the choice
    // of [] instead of null for an empty breakdown.
    EXPECT_EQ(engine.get("/api/v1/docker/usage").body,
        "{\"installed\":false,\"daemonRunning\":false,\"appRunning\":false,\"diskImagePath\":\"\",\"dataFolder\":\"\","
        "\"actualBytes\":0,\"apparentBytes\":0,\"breakdown\":[],\"daemonHost\":\"\",\"daemonProblem\":\"\","
        "\"startCommand\":\"\"}\n");
    EXPECT_EQ(engine.get("/api/v1/docker/inventory").body,
        "{\"images\":[],\"containers\":[],\"volumes\":[],\"buildCacheBytes\":0}\n");
    EXPECT_EQ(engine.get("/api/v1/simulators/runtimes").body, "[]\n") << "no xcrun";
}

// docker exits with 1, which marks the daemon as stopped but still proves the program is
// installed. The disk figures do not need the daemon: they come from the data folder and du.
TEST_F(Dev, InstalledWithStoppedDaemon)
{
    const std::string data = engine.home() / ".docker/desktop/vms/0/data";
    writeFile(data + "/Docker.raw", std::string(4096, 'r'));
    engine.tools().add("docker", "Cannot connect to the Docker daemon", 1);
    engine.tools().add("pgrep", "", 1);
    engine.tools().add("du", "24\t" + data + "\n");
    const Json u = usage();
    EXPECT_EQ(u["installed"], true);
    EXPECT_EQ(u["daemonRunning"], false);
    EXPECT_EQ(u["appRunning"], false);
    EXPECT_EQ(u["breakdown"], Json::array());
    EXPECT_EQ(u["dataFolder"], data);
    EXPECT_EQ(u["diskImagePath"], data + "/Docker.raw");
    EXPECT_EQ(u["apparentBytes"], 4096);
    // du -k counts blocks of 1024 bytes, so 24 becomes 24576. The apparent size is the file's
    // length, 4096; the two differ on purpose so that swapping them would fail.
    EXPECT_EQ(u["actualBytes"], 24 * 1024);
    EXPECT_EQ(engine.tools().calls("du"), (std::vector<std::string> { "-sk -- " + data }));
    // pgrep exits with 1 when nothing matches, so both patterns are tried before the app is
    // reported as closed.
    EXPECT_EQ(
        engine.tools().calls("pgrep"), (std::vector<std::string> { "-f com.docker.backend", "-f Docker Desktop" }));
    // One docker call answers both questions, whether the daemon runs and what it holds; there is
    // no separate probe.
    EXPECT_EQ(engine.tools().calls("docker"), (std::vector<std::string> { "system df --format {{json .}}" }));
}

TEST_F(Dev, RunningDaemonBreakdown)
{
    engine.tools().add("docker",
        "{\"Type\":\"Images\",\"TotalCount\":\"1\",\"Active\":\"1\",\"Size\":\"2GB\",\"Reclaimable\":\"1GB\"}\n");
    engine.tools().add("pgrep", "4242\n");
    Json u = usage();
    EXPECT_EQ(u["daemonRunning"], true);
    EXPECT_EQ(u["appRunning"], true);
    EXPECT_EQ(u["breakdown"].dump(),
        R"([{"type":"Images","totalCount":1,"activeCount":1,"sizeBytes":2000000000,"reclaimableBytes":1000000000}])");
    engine.tools().add("docker", "not json at all\n");
    // docker succeeded but printed nothing usable, so the breakdown is null. A stopped daemon
    // gives [] instead, and clients can tell the two apart.
    EXPECT_EQ(usage()["breakdown"], nullptr) << "no line could be read";
}

TEST_F(Dev, InventoryRoute)
{
    // The smaller image comes first in the input so that the reply shows the sorting. A null list
    // must come out as [], not null.
    engine.tools().add("docker",
        R"({"Images":[{"Repository":"x","Size":"300MB"},{"Repository":"y","Size":"2GB"}],"Containers":null})");
    const Reply r = engine.get("/api/v1/docker/inventory");
    EXPECT_EQ(r.body,
        R"({"images":[{"repository":"y","tag":"","sizeBytes":2000000000,"containers":0,"createdSince":""},{"repository":"x","tag":"","sizeBytes":300000000,"containers":0,"createdSince":""}],"containers":[],"volumes":[],"buildCacheBytes":0})"
        "\n");
    EXPECT_EQ(engine.tools().calls("docker"), (std::vector<std::string> { "system df -v --format {{json .}}" }));
    // Output cut off in the middle with exit status 0 gives an empty inventory, not an error.
    engine.tools().add("docker", "{\"Images\":[{\"Repository\":\"x\"", 0);
    EXPECT_EQ(engine.get("/api/v1/docker/inventory").body,
        "{\"images\":[],\"containers\":[],\"volumes\":[],\"buildCacheBytes\":0}\n");
}

TEST_F(Dev, Prune)
{
    // A GET must be refused before any tool starts, since a prune deletes data; the empty call
    // list proves it.
    const Reply get = engine.get("/api/v1/docker/prune");
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(errorOf(get), "use POST");
    EXPECT_TRUE(engine.tools().calls("docker").empty());
    // The total is found whatever its letter case and spacing: "SPACE:  1.5 GB" gives 1500000000.
    engine.tools().add("docker", "Deleted Images:\nuntagged: x\n\ntotal reclaimed SPACE:  1.5 GB\n");
    Reply r = engine.post("/api/v1/docker/prune", "");
    EXPECT_EQ(r.body, "{\"freedBytes\":1500000000}\n");
    EXPECT_EQ(engine.tools().calls("docker"), (std::vector<std::string> { "system prune -f" }));
    // Success without a total line is still a success, with 0 bytes freed. Only a failing exit
    // status turns into an error, and with no output to quote the message is the status itself.
    engine.tools().add("docker", "nothing to say\n");
    EXPECT_EQ(engine.post("/api/v1/docker/prune", "").body, "{\"freedBytes\":0}\n");
    engine.tools().add("docker", "", 3);
    r = engine.post("/api/v1/docker/prune", "");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(errorOf(r), "exit status 3");
}

// The route deletes the virtual disk, so it passes several gates in turn: an explicit confirmation
// (400), a disk to delete (500) and a closed Docker Desktop (409).
TEST_F(Dev, Reset)
{
    const std::string data = engine.home() / ".docker/desktop/vms/0/data";
    engine.tools().add("pgrep", "", 1);
    // No disk exists yet, so getting 400 here shows that the confirmation is checked before the
    // disk is looked for. It must be the boolean true; the text "true" is refused.
    for (const char* b : { "", "{\"confirm\":false}", "{\"confirm\":\"true\"}", "{bad", "{}" }) {
        const Reply r = engine.post("/api/v1/docker/reset", b, *b ? "application/json" : "");
        EXPECT_EQ(r.status, 400) << b;
        EXPECT_EQ(errorOf(r), "envie {\"confirm\":true}");
    }
    Reply r = engine.post("/api/v1/docker/reset", "{\"confirm\":true}");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(errorOf(r), "disco virtual do Docker não encontrado");
    writeFile(data + "/Docker.raw", "raw");
    makeDirs(data + "/diffdisk");
    writeFile(data + "/keep.json", "{}");
    engine.tools().add("du", "8\tDocker.raw\n");
    // A match from pgrep means the app is open. The refusal has to come before anything is
    // removed, which the next check on Docker.raw confirms.
    engine.tools().add("pgrep", "99\n");
    r = engine.post("/api/v1/docker/reset", "{\"confirm\":true}");
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(errorOf(r), "o Docker Desktop precisa estar fechado");
    EXPECT_TRUE(exists(data + "/Docker.raw"));
    engine.tools().add("pgrep", "", 1);
    r = engine.post("/api/v1/docker/reset", "{\"confirm\":true}");
    // The freed size is what du reported, 8 × 1024 = 8192, not the three bytes in the file. It has
    // to be measured before the removal, because afterwards there is nothing left to measure.
    EXPECT_EQ(r.body, "{\"freedBytes\":8192}\n");
    EXPECT_FALSE(exists(data + "/Docker.raw"));
    EXPECT_FALSE(exists(data + "/diffdisk"));
    // Only the disk entries go; other files in the data folder stay.
    EXPECT_TRUE(exists(data + "/keep.json"));
    EXPECT_EQ(engine.tools().calls("du").back(), "-sk -- " + data + "/Docker.raw");
}

TEST_F(Dev, RuntimesAndDeletion)
{
    engine.tools().add(
        "xcrun", R"({"X":{"version":"18.0","platformIdentifier":"com.apple.platform.iphonesimulator"}})");
    Reply r = engine.get("/api/v1/simulators/runtimes");
    EXPECT_EQ(r.body,
        R"([{"identifier":"X","version":"18.0","build":"","sizeBytes":0,"deletable":false,"lastUsedAt":"","mountPath":"","platformIdentifier":"com.apple.platform.iphonesimulator","state":"Ready","runtimeIdentifier":"","platform":"iOS"}])"
        "\n");
    EXPECT_EQ(engine.tools().calls("xcrun"), (std::vector<std::string> { "simctl runtime list -j" }));
    // These bodies are well formed but carry a bad identifier, which gives 500. A body that is not
    // JSON, or whose identifier is not text, gives 400 further down.
    for (const char* id : { ".hidden", "-rf", "a/b", "" }) {
        r = engine.post("/api/v1/simulators/runtimes/delete", Json { { "identifier", id } }.dump());
        EXPECT_EQ(r.status, 500) << id;
        EXPECT_EQ(errorOf(r), "identificador inválido");
    }
    EXPECT_EQ(engine.tools().calls("xcrun").size(), 1u) << "no tool run for a bad identifier";
    for (const char* b : { "", "nope", "{\"identifier\":5}" }) {
        r = engine.post("/api/v1/simulators/runtimes/delete", b, *b ? "application/json" : "");
        EXPECT_EQ(r.status, 400) << b;
        EXPECT_EQ(errorOf(r), "json inválido");
    }
    r = engine.post("/api/v1/simulators/runtimes/delete", Json { { "identifier", "ABC-1.2" } }.dump());
    EXPECT_EQ(r.body, "{\"ok\":true}\n");
    EXPECT_EQ(engine.tools().calls("xcrun").back(), "simctl runtime delete ABC-1.2");
    // The same tool failure shows differently in the two routes: the listing falls back to [],
    // while the deletion reports the exit status.
    engine.tools().add("xcrun", "", 2);
    EXPECT_EQ(engine.get("/api/v1/simulators/runtimes").body, "[]\n");
    r = engine.post("/api/v1/simulators/runtimes/delete", Json { { "identifier", "ABC" } }.dump());
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(errorOf(r), "exit status 2");
    EXPECT_EQ(engine.get("/api/v1/simulators/runtimes/delete").status, 405);
}

namespace {

// Whether process `pid` ends within a minute (true when it is already gone).
bool endsSoon(pid_t pid)
{
    // A pidfd becomes readable when its process ends, and it works for processes that are not
    // children of this one, which waitpid cannot wait for. ESRCH means there is no such process
    // any more; any other failure counts as not ended.
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p { fd, POLLIN, 0 };
    // poll returns 1 only when the process has ended; a timeout after 60000 ms or an error gives
    // false.
    const bool ended = ::poll(&p, 1, 60000) == 1;
    ::close(fd);
    return ended;
}

} // namespace

// A tool that outlives its limit is killed with what it started, and the run reports it, even
// when it keeps running with its output closed.
TEST(RunTool, AToolPastItsLimitIsKilledWithItsChildren)
{
    TempDir dir;
    const std::string pidFile = dir / "pid";
    // With sh -c, the first argument after the script becomes $0, so both scripts write to
    // pidFile. The first stores the pid of its background child. The second stores its own pid,
    // which stays valid because exec replaces the shell within the same process.
    const char* scripts[] = {
        "sleep 3600 & echo $! > \"$0\"; wait", // a child holds the output open
        "exec >/dev/null 2>&1; echo $$ > \"$0\"; exec sleep 3600", // output closed, still running
    };
    // The pid file is removed before each round, so a pid left by the first script cannot pass for
    // the second one's.
    for (const char* script : scripts) {
        ::unlink(pidFile.c_str());
        const engine::ToolResult r = engine::runTool("/bin/sh", { "-c", script, pidFile }, std::chrono::seconds(1));
        EXPECT_FALSE(r.ok) << script;
        EXPECT_EQ(r.error, "\"/bin/sh\" não terminou em 1 s") << script;
        const std::string pid = readFile(pidFile);
        // This has to stop the test, since stol throws on empty text.
        ASSERT_FALSE(pid.empty()) << script;
        EXPECT_TRUE(endsSoon(pid_t(std::stol(pid)))) << script;
    }
}

// 64 refreshes of the Docker page while `docker` hangs: four wait for it, the others are told
// at once, and health checks and listings are answered meanwhile.
TEST(DevTools, AHangingToolKeepsOnlyItsOwnRequestsWaiting)
{
    Engine engine;
    // The fake docker polls $HOME/release, so this path works only because the tool runs with the
    // engine's home as HOME.
    const std::string release = engine.home() / "release";
    // Waits until the test lets it go (ten minutes at most, should the test stop early).
    writeFile(engine.tools().dir() + "/docker",
        "#!/bin/sh\nPATH=/usr/bin:/bin\nfor i in $(seq 12000); do [ -e \"$HOME/release\" ] && break; sleep 0.05; "
        "done\n");
    ::chmod((engine.tools().dir() + "/docker").c_str(), 0755);
    // A failed ASSERT leaves the test early, and this destructor then creates the release file. It
    // is declared after the engine and so destroyed before it, which frees the hanging scripts
    // before the engine goes away.
    struct LetGo {
        std::string path;
        ~LetGo() { writeFile(path, ""); }
    } letGo { release };

    // "Connection: close" makes the server end the connection after its answer, which is what
    // readToClose waits for. Raw sockets let one thread keep 64 requests open at once.
    const std::string request = "GET /api/v1/docker/usage HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port())
        + "\r\nX-Explorer-Token: " + engine.token() + "\r\nConnection: close\r\n\r\n";
    std::vector<pollfd> refreshes;
    for (int i = 0; i < 64; ++i) {
        const int s = connectTo(engine.port());
        ASSERT_GE(s, 0);
        sendAll(s, request);
        refreshes.push_back({ s, POLLIN, 0 });
    }
    // The client is used only after all 64 requests are sent, so its answers show the engine still
    // serving while docker hangs. The 30 s read timeout turns a blocked engine into a failure
    // instead of an endless wait.
    httplib::Client client("127.0.0.1", engine.port());
    client.set_read_timeout(30);
    const httplib::Headers withToken { { "X-Explorer-Token", engine.token() } };
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    const auto list = client.Get(("/api/v1/list?path=" + percentEncode(engine.home().path())).c_str(), withToken);
    ASSERT_TRUE(list) << httplib::to_string(list.error());
    EXPECT_EQ(list->status, 200);

    // All but four are answered while `docker` still hangs.
    std::map<int, Reply> answers;
    // 64 requests minus the four that wait leaves 60. The descriptor numbers work as keys because
    // all 64 sockets were open together, so no two share one.
    while (answers.size() < 60) {
        ASSERT_GT(::poll(refreshes.data(), refreshes.size(), 60000), 0) << answers.size() << " answered";
        for (auto& p : refreshes) {
            if (p.revents && p.fd >= 0) {
                answers[p.fd] = parseAnswer(readToClose(p.fd));
                ::close(p.fd);
                // poll ignores negative descriptors, so an answered entry is not reported again;
                // the last loop uses the same mark to find the ones still waiting.
                p.fd = -1;
            }
        }
    }
    // One pass can collect several answers and overshoot 60, which would mean that fewer than four
    // requests were kept waiting.
    EXPECT_EQ(answers.size(), 60u);
    for (const auto& [fd, r] : answers) {
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(errorOf(r), "muitas execuções desta operação em andamento; tente de novo em instantes");
    }
    // The release file lets the hanging scripts end with status 0, so the remaining requests
    // finish normally with 200.
    writeFile(release, "");
    for (auto& p : refreshes) {
        if (p.fd < 0)
            continue;
        const Reply r = parseAnswer(readToClose(p.fd));
        ::close(p.fd);
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("\"installed\":true"), std::string::npos) << r.body;
    }
}

namespace {

// A listening Unix socket at `path`, as a daemon leaves one.
int listenAt(const std::string& path)
{
    // The caller owns the returned descriptor and closes it. Closing does not remove the socket
    // file, so a test that wants the socket gone must also unlink its path.
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    // sun_path is a small fixed array, so the path has to be short; a longer one would be cut and
    // bound under another name.
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    ::listen(s, 1);
    return s;
}

// Sets an environment variable for one scope.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value)
        : _name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name))
            _old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again, not left empty, since code may treat
    // the two differently.
    ~ScopedEnv() { _old ? (void)::setenv(_name, _old->c_str(), 1) : (void)::unsetenv(_name); }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* _name;
    std::optional<std::string> _old;
};

} // namespace

TEST(DockerHost, RootlessSocketOnlyWhenTheCliWouldMissIt)
{
    TempDir home, run;
    const int rootless = listenAt(run / "docker.sock");
    const std::string system = home / "system.sock";
    // The rootless socket is looked for under XDG_RUNTIME_DIR. DOCKER_HOST is cleared next, so
    // that a value from the environment running the tests cannot decide the result.
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.path());
    ::unsetenv("DOCKER_HOST");
    EXPECT_EQ(engine::dockerHost(home.path(), system), "unix://" + run / "docker.sock");
    // The host goes in front of the subcommand, because -H is an option of docker itself.
    EXPECT_EQ(engine::dockerArgs(home.path(), { "info" }), (std::vector<std::string> { "-H", "unix://" + run / "docker.sock", "info" }));
    // The system daemon is the CLI's own default.
    const int sys = listenAt(system);
    // With both sockets present the result is "", meaning that no -H is passed. The system socket
    // is then removed, so in the checks that follow a chosen context is the only thing that can
    // suppress the rootless one.
    EXPECT_EQ(engine::dockerHost(home.path(), system), "");
    ::close(sys);
    ::unlink(system.c_str());
    // A context or DOCKER_HOST the user chose wins.
    writeFile(home / ".docker/config.json", R"({"currentContext":"colima"})");
    EXPECT_EQ(engine::dockerHost(home.path(), system), "");
    // "default" is the CLI's name for no chosen context, so the rootless socket is used again.
    writeFile(home / ".docker/config.json", R"({"currentContext":"default"})");
    EXPECT_NE(engine::dockerHost(home.path(), system), "");
    {
        ScopedEnv host("DOCKER_HOST", "tcp://10.0.0.2:2375");
        EXPECT_EQ(engine::dockerHost(home.path(), system), "");
    }
    ::close(rootless);
}

// The problem is read from docker's error text, while the start command depends on the home
// folder: a user unit file for docker selects "systemctl --user", and otherwise the system service
// is named.
TEST_F(Dev, StoppedDaemonSaysWhatStartsIt)
{
    struct Case {
        const char* error;
        const char* serviceFile; // relative to home, or null
        const char* problem;
        const char* command;
    };
    for (const Case& c : {
             Case { "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?",
                 nullptr, "stopped", "sudo systemctl start docker" },
             Case { "permission denied while trying to connect to the Docker daemon socket", nullptr, "permission",
                 "sudo systemctl start docker" },
             Case { "Cannot connect to the Docker daemon", ".config/systemd/user/docker.service", "stopped",
                 "systemctl --user start docker" },
         }) {
        // Each case has its own engine, so a unit file written for one case cannot affect another.
        Engine e;
        if (c.serviceFile)
            writeFile(e.home() / c.serviceFile, "[Service]\n");
        e.tools().add("docker", c.error, 1);
        e.tools().add("pgrep", "", 1);
        const Json u = e.get("/api/v1/docker/usage").json().value_or(Json());
        EXPECT_EQ(u["installed"], true) << c.error;
        EXPECT_EQ(u["daemonRunning"], false);
        EXPECT_EQ(u["daemonProblem"], c.problem) << c.error;
        EXPECT_EQ(u["startCommand"], c.command) << c.error;
        EXPECT_EQ(u["diskImagePath"], "") << "no Docker Desktop: no virtual disk";
    }
}

// A login can create ~/.docker by itself, so that folder alone must not count as an installation.
TEST_F(Dev, LoginsLeaveDotDockerWithoutDocker)
{
    writeFile(engine.home() / ".docker/config.json", "{\"auths\":{}}");
    EXPECT_EQ(usage()["installed"], false);
}

TEST_F(Dev, RootlessDaemonIsAskedThroughItsSocket)
{
    TempDir run;
    const int s = listenAt(run / "docker.sock");
    // The runtime folder goes into this engine's environment when it is built, so the fixture's
    // engine is not used here.
    Engine e({ .env = { { "XDG_RUNTIME_DIR", run.path() } } });
    e.tools().add("docker", "{\"Type\":\"Images\",\"TotalCount\":\"1\",\"Active\":\"1\",\"Size\":\"1GB\",\"Reclaimable\":\"0B\"}\n");
    e.tools().add("pgrep", "", 1);
    const Json u = e.get("/api/v1/docker/usage").json().value_or(Json());
    EXPECT_EQ(u["daemonRunning"], true);
    EXPECT_EQ(u["daemonHost"], "unix://" + run / "docker.sock");
    // The socket only has to be there to be chosen; the fake docker gives the answer, and its
    // arguments prove that the host was passed on.
    EXPECT_EQ(e.tools().calls("docker"),
        (std::vector<std::string> { "-H unix://" + run / "docker.sock" + " system df --format {{json .}}" }));
    ::close(s);
}

TEST_F(Dev, BuildCachePrune)
{
    EXPECT_EQ(engine.get("/api/v1/docker/build-cache/prune").status, 405);
    // The freed size comes from the "Total:" line, a different wording from system prune; the 12MB
    // row above it is not added.
    engine.tools().add("docker", "ID\t\tRECLAIMABLE\tSIZE\nabc123\ttrue\t12MB\nTotal:\t1.5GB\n");
    const Reply r = engine.post("/api/v1/docker/build-cache/prune", "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json().value_or(Json())["freedBytes"], int64_t(1500000000));
    // A single recorded call also shows that the refused GET did not start docker.
    EXPECT_EQ(engine.tools().calls("docker"), (std::vector<std::string> { "builder prune -f" }));
    engine.tools().add("docker", "daemon down", 1);
    EXPECT_EQ(engine.post("/api/v1/docker/build-cache/prune", "").status, 500);
}

namespace {

// A virtual device as the SDK's tools write one: NAME.ini beside NAME.avd/ with its config.
void makeDevice(const std::string& avds, const std::string& name, const std::string& sysdir,
    const std::string& display = "", size_t bytes = 64 * 1024)
{
    writeFile(avds + "/" + name + ".ini",
        "avd.ini.encoding=UTF-8\npath=" + avds + "/" + name + ".avd\npath.rel=avd/" + name + ".avd\ntarget=android-34\n");
    std::string config = "PlayStore.enabled=false\nabi.type=x86_64\nhw.device.name=pixel_7\nimage.sysdir.1=" + sysdir
        + "\ntag.id=google_apis\n";
    // Without a display name the key is left out altogether, so the reader has to derive one from
    // the device name.
    if (!display.empty())
        config += "avd.ini.displayname=" + display + "\n";
    writeFile(avds + "/" + name + ".avd/config.ini", config);
    // The image holds real bytes, not a sparse hole, so the measured size of the folder has a
    // known lower limit.
    writeFile(avds + "/" + name + ".avd/userdata-qemu.img", std::string(bytes, 'u'));
}

} // namespace

TEST_F(Dev, AndroidDevicesAndImages)
{
    EXPECT_EQ(engine.get("/api/v1/simulators/android").json().value_or(Json())["devices"], Json::array());
    const std::string avds = engine.home() / ".android/avd";
    makeDevice(avds, "Pixel_7_API_34", "system-images/android-34/google_apis/x86_64/", "Pixel 7 API 34", 256 * 1024);
    makeDevice(avds, "Small_Phone", "system-images/android-30/google_apis/x86_64/");
    // The lock names this test process, which is certain to be alive while the request is
    // answered.
    writeFile(avds + "/Small_Phone.avd/hardware-qemu.ini.lock", std::to_string(::getpid()));
    const std::string sdk = engine.home() / "Android/Sdk/system-images";
    writeFile(sdk + "/android-34/google_apis/x86_64/system.img", std::string(128 * 1024, 's'));
    writeFile(sdk + "/android-35/google_apis_playstore/arm64-v8a/system.img", std::string(4096, 's'));

    const Json a = engine.get("/api/v1/simulators/android").json().value_or(Json());
    ASSERT_EQ(a["devices"].size(), 2u) << a.dump();
    const Json& pixel = a["devices"][0];
    EXPECT_EQ(pixel["name"], "Pixel_7_API_34");
    EXPECT_EQ(pixel["displayName"], "Pixel 7 API 34");
    EXPECT_EQ(pixel["apiLevel"], "34");
    EXPECT_EQ(pixel["tag"], "google_apis");
    EXPECT_EQ(pixel["abi"], "x86_64");
    EXPECT_EQ(pixel["running"], false);
    // The folder also holds its config file, so the size is checked as a lower limit.
    EXPECT_GE(pixel["sizeBytes"].get<int64_t>(), 256 * 1024);
    EXPECT_EQ(a["devices"][1]["displayName"], "Small Phone");
    // The level comes from the image.sysdir.1 path: makeDevice writes target=android-34 into every
    // .ini, yet this device reports 30.
    EXPECT_EQ(a["devices"][1]["apiLevel"], "30");
    EXPECT_EQ(a["devices"][1]["running"], true) << "its lock names a live process";

    ASSERT_EQ(a["images"].size(), 2u);
    // The higher API level comes first although its image is much smaller, so the order is not by
    // size.
    EXPECT_EQ(a["images"][0]["path"], "system-images/android-35/google_apis_playstore/arm64-v8a");
    EXPECT_EQ(a["images"][1]["apiLevel"], "34");
    // The device's config names the folder with a trailing slash and the listing has none; the two
    // must still match.
    EXPECT_EQ(a["images"][1]["usedBy"], Json::array({ "Pixel_7_API_34" }));
    EXPECT_GE(a["images"][1]["sizeBytes"].get<int64_t>(), 128 * 1024);
}

TEST(AndroidLocks, LiveStaleAndUnknown)
{
    TempDir d;
    EXPECT_FALSE(engine::deviceRunning(d.path()));
    // A process that has ended: fork one and reap it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    writeFile(d / "hardware-qemu.ini.lock", std::to_string(gone));
    EXPECT_FALSE(engine::deviceRunning(d.path())) << "a stale lock";
    makeDirs(d / "multiinstance.lock");
    writeFile(d / "multiinstance.lock/pid", std::to_string(::getpid()));
    EXPECT_TRUE(engine::deviceRunning(d.path())) << "a lock folder naming a live process";
    ::unlink((d / "multiinstance.lock/pid").c_str());
    // The emptied lock folder is all that is new since the stale check. With no pid to test, the
    // device is taken as running, which errs towards not deleting a device in use.
    EXPECT_TRUE(engine::deviceRunning(d.path())) << "a lock naming no process counts as held";
}

TEST(AndroidPlaces, EnvironmentAndRelativePaths)
{
    TempDir home, elsewhere;
    {
        // ANDROID_AVD_HOME names the device folder itself, and its trailing slash is dropped.
        // ANDROID_USER_HOME names the folder above it, so "avd" is appended there.
        ScopedEnv avd("ANDROID_AVD_HOME", elsewhere.path() + "/");
        EXPECT_EQ(engine::avdHome(home.path()), elsewhere.path());
    }
    {
        ::unsetenv("ANDROID_AVD_HOME");
        ScopedEnv user("ANDROID_USER_HOME", elsewhere.path());
        EXPECT_EQ(engine::avdHome(home.path()), elsewhere / "avd");
    }
    EXPECT_EQ(engine::avdHome(home.path()), home / ".android/avd");
    // path.rel= counts from the parent of the avd folder when there is no absolute path=.
    writeFile(home / ".android/avd/Moved.ini", "path.rel=devices/Moved.avd\n");
    writeFile(home / ".android/devices/Moved.avd/config.ini", "avd.ini.displayname=Movido\n");
    const engine::AndroidInventory inv = engine::ListAndroid(home.path());
    ASSERT_EQ(inv.devices.size(), 1u);
    // The avd folder is .android/avd, so its parent is .android and "devices/Moved.avd" leads to
    // .android/devices/Moved.avd, outside the avd folder.
    EXPECT_EQ(inv.devices[0].folder, home / ".android/devices/Moved.avd");
    EXPECT_EQ(inv.devices[0].displayName, "Movido");
}

TEST_F(Dev, AndroidDeviceGoesToTheTrash)
{
    const std::string avds = engine.home() / ".android/avd";
    makeDevice(avds, "Pixel_7", "system-images/android-34/google_apis/x86_64/");
    makeDevice(avds, "Busy", "system-images/android-34/google_apis/x86_64/");
    // An empty lock names no process and so counts as held; this is what makes the deletion of
    // Busy answer 409.
    writeFile(avds + "/Busy.avd/hardware-qemu.ini.lock", "");
    // A hand-edited .ini that names the home folder itself.
    writeFile(avds + "/Home.ini", "path=" + engine.home().path() + "\n");

    struct Case {
        const char* body;
        int status;
    };
    // A name that could leave the folder is refused as bad input (400), an unknown one is 404, and
    // a device that is in use or whose .ini points at the home folder is 409.
    for (const Case& c : { Case { R"({"name":"../x"})", 400 }, Case { R"({"name":"Nope"})", 404 },
             Case { R"({"name":"Busy"})", 409 }, Case { R"({"name":"Home"})", 409 }, Case { "oops", 400 } })
        EXPECT_EQ(engine.post("/api/v1/simulators/android/delete", c.body).status, c.status) << c.body;
    EXPECT_TRUE(exists(avds + "/Busy.avd/config.ini"));
    // Had the home folder been accepted as a device, its contents would have been moved away.
    EXPECT_TRUE(exists(engine.home() / ".android"));

    const Reply r = engine.post("/api/v1/simulators/android/delete", R"({"name":"Pixel_7"})");
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_FALSE(exists(avds + "/Pixel_7.avd"));
    EXPECT_FALSE(exists(avds + "/Pixel_7.ini"));
    // A device is a folder plus its .ini, and both go to the trash so that it can be put back
    // complete.
    EXPECT_TRUE(exists(engine.trashDir() + "/files/Pixel_7.avd/config.ini"));
    EXPECT_TRUE(exists(engine.trashDir() + "/files/Pixel_7.ini"));
    // The trash record keeps the original path, which restoring needs because files/ holds only
    // the last name.
    EXPECT_NE(readFile(engine.trashDir() + "/info/Pixel_7.avd.trashinfo").find("Path=" + avds + "/Pixel_7.avd"),
        std::string::npos);
}
