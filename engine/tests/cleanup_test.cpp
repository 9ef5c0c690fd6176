// Cleanup targets, scans and removals over real HTTP, and the pure rules behind them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "categories.h"
#include "cleanup.h"
#include "harness.h"
#include "unprivileged.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

Json body(const std::string& path, bool permanent)
{
    // Both fields are sent each time, so a test states openly whether it wants permanent removal
    // or the trash.
    return Json { { "path", path }, { "permanent", permanent } };
}

engine::TargetEnv xdgEnv(const std::string& cacheHome, const std::string& configHome)
{
    // Only these two settings are filled in; the rest of the environment keeps its defaults.
    engine::TargetEnv e;
    e.cacheHome = cacheHome;
    e.configHome = configHome;
    return e;
}

} // namespace

TEST(Categorize, ByLastExtensionInLowerCase)
{
    // Only the text after the last dot counts: "backup.tar.gz" is judged by "gz". A leading dot is
    // enough, so ".zip" is an archive, while "file." has nothing after its dot and falls to
    // others, like "README".
    const std::pair<const char*, const char*> cases[] = {
        { "photo.JPG", "images" },
        { "backup.tar.gz", "archives" },
        { ".zip", "archives" },
        { "Tool.app", "installers" },
        { "notes.Md", "documents" },
        { "README", "others" },
        { "a.b/c", "others" },
        { "x.heic", "images" },
        { "disk.iso", "installers" },
        { "pack.7z", "archives" },
        { "file.", "others" },
        { "deck.pptx", "documents" },
    };
    for (const auto& [name, category] : cases)
        EXPECT_EQ(engine::Categorize(name, true), category) << name;
}

TEST(TargetTables, BothPlatformsAsData)
{
    // targetsFrom receives rows, home and environment as arguments, so the tables of both
    // platforms can be checked on whichever system runs the test.
    engine::TargetEnv none;
    const auto mac = engine::targetsFrom(engine::macosTargetRows(), "/Users/ana", none);
    const std::vector<std::pair<std::string, std::string>> macWant = {
        { "user-caches", "/Users/ana/Library/Caches" },
        { "user-logs", "/Users/ana/Library/Logs" },
        { "xcode-derived", "/Users/ana/Library/Developer/Xcode/DerivedData" },
        { "downloads", "/Users/ana/Downloads" },
        { "system-caches", "/Library/Caches" },
        { "system-logs", "/Library/Logs" },
    };
    const char* labels[] = { "Caches do usuário", "Logs do usuário", "Xcode DerivedData", "Downloads",
        "Caches do sistema", "Logs do sistema" };
    // A wrong length must stop the test here, because the loop below indexes all six entries.
    ASSERT_EQ(mac.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mac[i].id, macWant[i].first);
        EXPECT_EQ(mac[i].path, macWant[i].second);
        EXPECT_EQ(mac[i].label, labels[i]);
    }
    TempDir home;
    const auto plain = engine::targetsFrom(engine::linuxTargetRows(), home.path(), none);
    // No Xcode row here.
    const std::vector<std::string> linuxWant
        = { home / ".cache", home / ".local/state", home / "Downloads", "/var/cache", "/var/log" };
    ASSERT_EQ(plain.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The Linux list lacks the third macOS row, so from index 2 on the matching expectation is
        // one further along: Linux 2, the downloads, pairs with macOS 3. This index hides the list
        // named mac above.
        const size_t mac = i < 2 ? i : i + 1;
        EXPECT_EQ(plain[i].path, linuxWant[i]);
        EXPECT_EQ(plain[i].id, macWant[mac].first);
        EXPECT_EQ(plain[i].label, labels[mac]);
    }
    // XDG: an absolute cache home and the user folders file; a relative value is ignored.
    writeFile(home / "cfg/user-dirs.dirs", "# x\nXDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n");
    auto xdg = engine::targetsFrom(engine::linuxTargetRows(), home.path(), xdgEnv(home / "c", home / "cfg"));
    EXPECT_EQ(xdg[0].path, home / "c");
    EXPECT_EQ(xdg[2].path, home / "Baixados");
    writeFile(home / "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Transf\"\n");
    // The changed file shows that it is read again on each call. The relative cache home falls
    // back to .cache under home, while the downloads setting from the same environment still
    // applies.
    xdg = engine::targetsFrom(engine::linuxTargetRows(), home.path(), xdgEnv("rel/cache", home / "cfg"));
    EXPECT_EQ(xdg[0].path, home / ".cache");
    EXPECT_EQ(xdg[2].path, home / "Transf");
}

// Folder settings that would put home, what holds it, or anything outside it up for removal
// leave that target out; the system rows stay at their fixed places.
TEST(TargetTables, CarelessSettingsLeaveTheTargetOut)
{
    TempDir home;
    TempDir outside;
    fs::create_directories(home / "real");
    // The link leads to a folder within home, so the cases that use it test the link itself and
    // not a destination outside.
    fs::create_directory_symlink(home / "real", home / "linked");
    fs::create_directory_symlink("/", home / "Library");
    fs::create_directories(home / ".local/state");
    // Each case spoils one setting and leaves the other valid, so only the spoilt target may
    // disappear. The last one keeps all three ids: a downloads folder below a link stays a target,
    // whereas a cache that is itself a link does not.
    struct Case {
        const char* what;
        std::string cache;
        std::string downloads; // the user-dirs.dirs value
        // Expected ids in the order targetsFrom returns them, without the two system rows, whose
        // paths are checked apart in the loop.
        std::vector<std::string> ids;
    } cases[] = {
        { "cache is home", home.path(), "$HOME/Downloads", { "user-logs", "downloads" } },
        { "cache above home", home / "..", "$HOME/Downloads", { "user-logs", "downloads" } },
        { "cache outside home", outside.path(), "$HOME/Downloads", { "user-logs", "downloads" } },
        { "cache is the root", "/", "$HOME/Downloads", { "user-logs", "downloads" } },
        { "cache is a link", home / "linked", "$HOME/Downloads", { "user-logs", "downloads" } },
        { "downloads above home", home / ".cache", "$HOME/..", { "user-caches", "user-logs" } },
        { "downloads is home", home / ".cache", "$HOME/", { "user-caches", "user-logs" } },
        { "downloads is the root", home / ".cache", "/", { "user-caches", "user-logs" } },
        { "downloads outside", home / ".cache", outside.path(), { "user-caches", "user-logs" } },
        { "downloads inside a link", home / ".cache", "$HOME/linked/sub", { "user-caches", "user-logs", "downloads" } },
    };
    for (const auto& c : cases) {
        // Overwrites the previous case's file, so the cases do not build on each other.
        writeFile(home / "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + c.downloads + "\"\n");
        std::vector<std::string> ids;
        for (const auto& t : engine::targetsFrom(engine::linuxTargetRows(), home.path(), xdgEnv(c.cache, home / "cfg"))) {
            if (t.id == "system-caches")
                EXPECT_EQ(t.path, "/var/cache");
            else if (t.id == "system-logs")
                EXPECT_EQ(t.path, "/var/log");
            else
                ids.push_back(t.id);
        }
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST(SafeToRemove, OnlyStrictlyInsideATarget)
{
    const std::vector<engine::CleanupTarget> targets = { { "a", "A", "/h/.cache" }, { "b", "B", "/var/log" } };
    // A refusal quotes the cleaned path, not the one given: "/h/.cache/x/../../.." climbs three
    // levels and is reported as "/". "/h/.cachex/y" starts with the same characters as a target
    // but lies in another folder, so containment has to go by whole path parts.
    struct Case {
        std::string path;
        // The expected refusal text; nullopt means that the path may be removed.
        std::optional<std::string> refusal;
    } cases[] = {
        { "", "caminho precisa ser absoluto" },
        { "h/.cache/x", "caminho precisa ser absoluto" },
        { "/h/.cache", "/h/.cache fora das pastas de limpeza permitidas" },
        { "/h/.cache/", "/h/.cache fora das pastas de limpeza permitidas" },
        { "/h/.cache/..", "/h fora das pastas de limpeza permitidas" },
        { "/h/.cache/x/../../..", "/ fora das pastas de limpeza permitidas" },
        { "/h/.cachex/y", "/h/.cachex/y fora das pastas de limpeza permitidas" },
        { "/h/.cache/sub/../x", std::nullopt },
        { "//var//log/./syslog", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::SafeToRemove(c.path, targets), c.refusal) << c.path;
    // Nothing that is home, above it, or holds a target folder goes, even inside a target.
    const std::vector<engine::CleanupTarget> nested = { { "a", "A", "/var/cache" }, { "b", "B", "/var/cache/h/d/c" } };
    // Home is /var/cache/h/d here, so the first path is above it and the second is home itself.
    // Both also hold the second target, and the expected text shows that the home rule is reported
    // first.
    const std::pair<std::string, std::optional<std::string>> guarded[] = {
        { "/var/cache/h", "/var/cache/h contém a pasta pessoal; remoção recusada" },
        { "/var/cache/h/d", "/var/cache/h/d contém a pasta pessoal; remoção recusada" },
        { "/var/cache/x", std::nullopt },
    };
    for (const auto& [path, refusal] : guarded)
        EXPECT_EQ(engine::SafeToRemove(path, nested, nullptr, "/var/cache/h/d"), refusal) << path;
    // With home elsewhere the target rule shows: a target may not be removed even though it lies
    // inside another one, /var/cache.
    EXPECT_EQ(engine::SafeToRemove("/var/cache/h/d/c", nested, nullptr, "/home/x"),
        "/var/cache/h/d/c contém uma pasta de limpeza; remoção recusada");
    EXPECT_EQ(engine::SafeToRemove("/var/cache/h", nested, nullptr, "/home/x"),
        "/var/cache/h contém uma pasta de limpeza; remoção recusada");
    // When nothing is refused, the optional output receives the cleaned path and the target that
    // contains it; EXPECT_FALSE stands for "no refusal".
    engine::Inside inside;
    EXPECT_FALSE(engine::SafeToRemove("/h/.cache/sub/../x", targets, &inside));
    EXPECT_EQ(inside.path, "/h/.cache/x");
    EXPECT_EQ(inside.target, "/h/.cache");
}

class Cleanup : public ::testing::Test {
protected:
    // Must stay the first member: cache and downloads are initialised from it, and members are
    // built in the order of their declaration.
    Engine engine;
    std::string cache = engine.cacheDir();
    std::string downloads = engine.home() / "Downloads";
    Reply remove(const Json& b) { return engine.post("/api/v1/cleanup/remove", b.dump()); }
    // Holds the moved items themselves; their records lie beside it in the info folder.
    std::string trashFiles() const { return engine.trashDir() + "/files"; }
};

TEST_F(Cleanup, TargetsRoute)
{
    const Reply r = engine.get("/api/v1/cleanup/targets");
    ASSERT_EQ(r.status, 200);
    const Json list = *r.json();
    // The running engine uses the Linux list, which has no Xcode row, so downloads is found at
    // index 2 below.
    ASSERT_EQ(list.size(), 5u);
    // Comparing the dumped text makes an extra key fail as well as a wrong value.
    EXPECT_EQ(
        list[0].dump(), Json({ { "id", "user-caches" }, { "label", "Caches do usuário" }, { "path", cache } }).dump());
    EXPECT_EQ(list[2]["path"], downloads);
}

TEST_F(Cleanup, ScanSizesAndSorts)
{
    // The two files lie deep in one folder and must come out as a single item of 300 + 200 = 500
    // bytes.
    writeFile(downloads + "/Tool.app/Contents/bin", std::string(300, 'x'));
    writeFile(downloads + "/Tool.app/Contents/res", std::string(200, 'x'));
    writeFile(downloads + "/photo.JPG", std::string(100, 'x'));
    writeFile(downloads + "/notes.txt", std::string(700, 'x'));
    // The link must be neither followed nor shown as a folder; its size is its own, the 4
    // characters of "/etc".
    fs::create_symlink("/etc", downloads + "/etc-link");
    const Reply r = engine.get("/api/v1/cleanup/scan?target=downloads");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json items = *r.json();
    // Largest first: 700, 500, 100 and 4 bytes. The indices used below depend on these sizes being
    // distinct.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].dump(),
        Json({ { "name", "notes.txt" }, { "path", downloads + "/notes.txt" }, { "isDir", false }, { "sizeBytes", 700 },
                 { "category", "documents" } })
            .dump());
    EXPECT_EQ(items[1]["name"], "Tool.app");
    EXPECT_EQ(items[1]["isDir"], true);
    EXPECT_EQ(items[1]["sizeBytes"], 500);
    EXPECT_EQ(items[1]["category"], "installers");
    EXPECT_EQ(items[2]["category"], "images");
    EXPECT_EQ(items[3]["name"], "etc-link");
    EXPECT_EQ(items[3]["isDir"], false);
    EXPECT_EQ(items[3]["sizeBytes"], 4);
}

TEST_F(Cleanup, ScanEdgeCases)
{
    // Nothing has been put into downloads yet; that gives an empty array and not an error.
    EXPECT_EQ(engine.get("/api/v1/cleanup/scan?target=downloads").body, "[]\n");
    EXPECT_EQ(engine.get("/api/v1/cleanup/scan?target=xcode-derived").status, 404) << "no Xcode row here";
    // Ids match exactly, so another case, an empty value and a missing parameter all end as the
    // same unknown target.
    for (const char* q : { "?target=USER-CACHES", "?target=", "" }) {
        const Reply r = engine.get(std::string("/api/v1/cleanup/scan") + q);
        EXPECT_EQ(r.status, 404) << q;
        EXPECT_EQ(errorOf(r), "alvo desconhecido");
    }
    // A plain file now sits at the target's path. The target is known but cannot be opened as a
    // folder, hence 500 and not the 404 above.
    writeFile(downloads, "not a folder");
    const Reply r = engine.get("/api/v1/cleanup/scan?target=downloads");
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(errorOf(r).find("Not a directory"), std::string::npos);
}

TEST_F(Cleanup, RemoveRefusals)
{
    writeFile(cache + "/x", "1");
    // 400 stands for a body that cannot be used, 403 for a readable request whose path is refused.
    // An empty object belongs to the second group, since its missing path is treated like an empty
    // one. The "too long" case is well formed and names a removable file, so only its length of
    // over 70000 bytes can make it fail.
    struct Case {
        const char* what;
        // Raw text and not Json, so that malformed bodies can be sent as well.
        std::string body;
        int status;
        std::string error;
    } cases[] = {
        { "empty body", "", 400, "json inválido" },
        { "malformed", "{\"path\":", 400, "json inválido" },
        { "path of wrong type", R"({"path":3})", 400, "json inválido" },
        { "permanent of wrong type", Json { { "path", cache + "/x" }, { "permanent", "yes" } }.dump(), 400,
            "json inválido" },
        { "an array", "[]", 400, "json inválido" },
        { "too long", Json { { "path", cache + "/x" }, { "pad", std::string(70000, ' ') } }.dump(), 400,
            "json inválido" },
        { "missing path", "{}", 403, "caminho precisa ser absoluto" },
        { "relative", body("Library/Caches/x", true).dump(), 403, "caminho precisa ser absoluto" },
        { "the target itself", body(cache, true).dump(), 403, cache + " fora das pastas de limpeza permitidas" },
        { "climbing out", body(cache + "/..", true).dump(), 403,
            engine.home().path() + " fora das pastas de limpeza permitidas" },
        { "elsewhere", body("/etc/passwd", true).dump(), 403, "/etc/passwd fora das pastas de limpeza permitidas" },
    };
    for (const auto& c : cases) {
        // The empty body is sent without a content type.
        const Reply r = engine.post("/api/v1/cleanup/remove", c.body, c.body.empty() ? "" : "application/json");
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(errorOf(r), c.error) << c.what;
    }
    const Reply get = engine.get("/api/v1/cleanup/remove");
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(errorOf(get), "use POST");
    // Several of the refused requests named this very file, so its survival shows that a refusal
    // comes before any removal.
    EXPECT_TRUE(exists(cache + "/x"));
}

TEST_F(Cleanup, DownloadsSetAboveHomeNeverOffersHome)
{
    // This setting would make the parent of home a target, and home would then lie strictly inside
    // a target, which is what the removal rule asks for.
    writeFile(engine.home() / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/..\"\n");
    writeFile(cache + "/x", "1");
    const auto targets = engine.get("/api/v1/cleanup/targets").json();
    // Stops the test before the loop dereferences a reply that is absent or no list.
    ASSERT_TRUE(targets && targets->is_array());
    for (const auto& t : *targets)
        EXPECT_NE(t["id"], "downloads");
    EXPECT_EQ(engine.get("/api/v1/cleanup/scan?target=downloads").status, 404);
    // Asks for the worst outcome directly: home, permanently. Both the refusal and the cache still
    // being there are checked.
    const Reply r = remove(body(engine.home().path(), true));
    EXPECT_EQ(r.status, 403);
    EXPECT_TRUE(exists(cache));
}

TEST_F(Cleanup, PermanentRemovalNeverFollowsLinks)
{
    TempDir outside;
    writeFile(outside / "keep/precious", "data");
    writeFile(cache + "/tree/a/b/file", "1");
    // Two links to the same outside folder: one deep in a tree that is removed as a whole, the
    // other directly in the cache, for the requests that name it or go through it.
    fs::create_directory_symlink(outside / "keep", cache + "/tree/a/link");
    fs::create_directory_symlink(outside / "keep", cache + "/linked");
    // The path is cleaned before use, so it works although sub does not exist.
    EXPECT_EQ(remove(body(cache + "/sub/../tree", true)).status, 200);
    EXPECT_FALSE(exists(cache + "/tree"));
    // The removal came across the link inside the tree and had to take the link away without
    // entering it.
    EXPECT_TRUE(exists(outside / "keep/precious"));
    // A path through a linked folder is refused; the link itself may go.
    for (bool permanent : { true, false }) {
        const Reply r = remove(body(cache + "/linked/precious", permanent));
        EXPECT_EQ(r.status, 403) << permanent;
        // The reply must mention the link, so that this 403 is not mistaken for a path outside the
        // targets.
        EXPECT_NE(errorOf(r).find("link"), std::string::npos);
    }
    writeFile(cache + "/plain", "f");
    EXPECT_EQ(remove(body(cache + "/plain/below", true)).status, 403) << "a file in the middle is no folder";
    // The same link that may not be walked through can be removed as the last part of a path, and
    // its target keeps its contents.
    EXPECT_EQ(remove(body(cache + "/linked", true)).status, 200);
    EXPECT_FALSE(exists(cache + "/linked"));
    EXPECT_TRUE(exists(outside / "keep/precious"));
    // Something that vanished counts as removed.
    EXPECT_EQ(remove(body(cache + "/gone", true)).body, "{\"ok\":true}\n");
    // The same holds when the folders above the item are missing too.
    EXPECT_EQ(remove(body(cache + "/gone/deeper/x", true)).status, 200);
}

TEST_F(Cleanup, PermanentRemovalReportsAPartialFailure)
{
    // Permission bits do not stop root, so the failure below can only be provoked as an ordinary
    // user. When the helper returns true, this run of the test has nothing left to do.
    if (pellara::test::rerunUnprivileged())
        return;
    writeFile(cache + "/t/open/a", "1");
    // The folder's mode is set to 0500 next: it can be read and entered, but b cannot be unlinked
    // from it.
    writeFile(cache + "/t/shut/b", "2");
    ::chmod((cache + "/t/shut").c_str(), 0500);
    const Reply r = remove(body(cache + "/t", true));
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(errorOf(r).find("Permission denied"), std::string::npos);
    // A failure does not undo the rest: open is gone although the reply is 500, and only what
    // could not be removed is left.
    EXPECT_FALSE(exists(cache + "/t/open"));
    EXPECT_TRUE(exists(cache + "/t/shut/b"));
}

TEST_F(Cleanup, TrashNumberingAndInfoFiles)
{
    // With these two names taken, the next report.pdf must become "report 2.pdf".
    for (const char* n : { "report.pdf", "report 1.pdf" })
        writeFile(trashFiles() + "/" + n, "old");
    // A folder takes a name just as a file does, so the trashed build becomes "build 1".
    makeDirs(trashFiles() + "/build");
    writeFile(downloads + "/report.pdf", "new");
    writeFile(downloads + "/b/build/x", "1");
    writeFile(downloads + "/.profile", "p");
    // Only the record exists here, with no file beside it, and still the name counts as taken.
    writeFile(engine.trashDir() + "/info/.profile.trashinfo", "claimed by someone else");
    ASSERT_EQ(remove(body(downloads + "/report.pdf", false)).status, 200);
    ASSERT_EQ(remove(body(downloads + "/b/build", false)).status, 200);
    ASSERT_EQ(remove(body(downloads + "/.profile", false)).status, 200);
    EXPECT_EQ(readFile(trashFiles() + "/report 2.pdf"), "new");
    EXPECT_EQ(readFile(trashFiles() + "/report.pdf"), "old");
    EXPECT_EQ(readFile(trashFiles() + "/build 1/x"), "1");
    // The number goes before the last dot. In .profile that dot is the first character, so the new
    // name starts with a space.
    EXPECT_EQ(readFile(trashFiles() + "/ 1.profile"), "p");
    EXPECT_FALSE(exists(downloads + "/report.pdf"));
    const std::string info = readFile(engine.trashDir() + "/info/report 2.pdf.trashinfo");
    // rfind from position 0 can match only at the start, so this checks the beginning of the
    // record and leaves the changing date out.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + downloads + "/report.pdf\nDeletionDate=", 0), 0u) << info;
    // The date cannot be known in advance, but its form has a fixed length, so the total size is
    // compared with that of a sample record.
    EXPECT_EQ(info.size(),
        std::string("[Trash Info]\nPath=" + downloads + "/report.pdf\nDeletionDate=2026-01-01T00:00:00\n").size());
    // Names that need it are percent-encoded in the record.
    writeFile(downloads + "/a b%.txt", "s");
    ASSERT_EQ(remove(body(downloads + "/a b%.txt", false)).status, 200);
    // Space becomes %20 and the percent sign %25, but only in the Path line; the record's own file
    // name keeps both characters.
    EXPECT_NE(readFile(engine.trashDir() + "/info/a b%.txt.trashinfo").find("/a%20b%25.txt\n"), std::string::npos);
    // A vanished item cannot be moved.
    EXPECT_EQ(remove(body(downloads + "/gone", false)).status, 500);
}

TEST_F(Cleanup, ConcurrentTrashMovesNeverReplace)
{
    constexpr int kItems = 12;
    // Twelve files share one name in separate folders, and each holds its own number so that the
    // contents tell them apart later.
    for (int i = 0; i < kItems; ++i)
        writeFile(cache + "/d" + std::to_string(i) + "/same.log", std::to_string(i));
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> status(kItems);
    for (int i = 0; i < kItems; ++i)
        threads.emplace_back(
            [&, i] { status[i] = remove(body(cache + "/d" + std::to_string(i) + "/same.log", false)).status; });
    for (auto& t : threads)
        t.join();
    // Which file gets which number depends on timing, so the contents are gathered in a set; a
    // file that replaced another would leave fewer than twelve.
    std::set<std::string> contents;
    for (int i = 0; i < kItems; ++i) {
        EXPECT_EQ(status[i], 200);
        // The names must run from "same.log" through "same 1.log" to "same 11.log" without a gap,
        // each with its own record.
        const std::string name = i == 0 ? "same.log" : "same " + std::to_string(i) + ".log";
        contents.insert(readFile(trashFiles() + "/" + name));
        EXPECT_TRUE(exists(engine.trashDir() + "/info/" + name + ".trashinfo")) << name;
    }
    EXPECT_EQ(contents.size(), static_cast<size_t>(kItems)) << "every item kept";
    for (const std::string& dir : { engine.trashDir(), engine.trashDir() + "/files", engine.trashDir() + "/info" }) {
        struct stat st { };
        ::stat(dir.c_str(), &st);
        // The trash and both its subfolders must be open to their owner only.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
}

TEST(CleanupTrash, FolderThatCannotBeCreated)
{
    Engine::Options o;
    Engine probe; // only for a home path to put the blocking file into
    // The data folder is set to a path that is a plain file, so no trash folder can be created
    // beneath it. It must be in the options before the second engine is built from them.
    o.env["XDG_DATA_HOME"] = probe.home() / "blocker";
    writeFile(probe.home() / "blocker", "a file where the folder should be");
    Engine engine(o);
    writeFile(engine.cacheDir() + "/x", "1");
    const Reply r = engine.post("/api/v1/cleanup/remove", body(engine.cacheDir() + "/x", false).dump());
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(errorOf(r).find("Not a directory"), std::string::npos) << r.body;
    // A failed move leaves the item where it was and does not turn into a deletion.
    EXPECT_TRUE(exists(engine.cacheDir() + "/x"));
}

TEST(CleanupNames, InvalidUtf8PathCanBeRemoved)
{
    Engine engine;
    // The bytes ff and fe never occur in valid UTF-8, so this name cannot be written into JSON as
    // it stands.
    const std::string odd = engine.cacheDir() + "/n\xff\xfe";
    writeFile(odd, "z");
    const Reply scan = engine.get("/api/v1/cleanup/scan?target=user-caches");
    ASSERT_EQ(scan.status, 200);
    // Each such byte appears as a lone surrogate, dc00 plus its value: ff becomes dcff. This keeps
    // the name reversible, which the removal below depends on.
    EXPECT_NE(scan.body.find("n\\udcff\\udcfe"), std::string::npos);
    // The app sends the path back in the same escaped form.
    const std::string sent = R"({"path":")" + engine.cacheDir() + R"(/n\udcff\udcfe","permanent":true})";
    EXPECT_EQ(engine.post("/api/v1/cleanup/remove", sent).status, 200);
    EXPECT_FALSE(exists(odd));
}
