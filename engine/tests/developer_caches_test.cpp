// Developer tools' caches as cleanup targets: where each tool keeps them, Go's read-only
// module cache, and the data of Flatpak apps no longer installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cleanup.h"
#include "harness.h"
#include "unprivileged.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Body for the remove route: permanent false moves the path to the Trash, true deletes it for
// good. Callers dump() it before posting.
Json removal(const std::string& path, bool permanent)
{
    return Json { { "path", path }, { "permanent", permanent } };
}

// Keyed by id, so comparisons don't depend on the order in which targets are listed. If an id came
// twice, the later path would replace the earlier one.
std::map<std::string, std::string> devPaths(const std::vector<engine::CleanupTarget>& targets)
{
    std::map<std::string, std::string> out;
    for (const auto& t : targets)
        out[t.id] = t.path;
    return out;
}

// The same map built from the targets route's JSON answer, so tests that go through the engine can
// look paths up by id too.
std::map<std::string, std::string> devPaths(const Json& targets)
{
    std::map<std::string, std::string> out;
    for (const auto& t : targets)
        out[t["id"].get<std::string>()] = t["path"].get<std::string>();
    return out;
}

// Uses lstat, so a link reports its own bits and not those of the folder it points to. For a
// missing path the zeroed struct stays as it is and the result is 0, which fails the 0700 checks
// below. The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
mode_t modeBits(const std::string& path)
{
    struct stat st { };
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A module as go leaves it: folders 0555, files 0444.
void readOnlyModule(const std::string& dir)
{
    // Both files must be written before the chmod calls: once a folder is 0555, an ordinary user
    // can't create entries in it. Folders above dir keep their normal mode.
    writeFile(dir + "/go.mod", "module x\n");
    writeFile(dir + "/sub/code.go", "package sub\n");
    ::chmod((dir + "/sub/code.go").c_str(), 0444);
    ::chmod((dir + "/go.mod").c_str(), 0444);
    ::chmod((dir + "/sub").c_str(), 0555);
    ::chmod(dir.c_str(), 0555);
}

} // namespace

// Each tool's layout in a temporary home, under the default places and under the settings
// that move them; only folders that exist are offered.
TEST(DeveloperTargets, EachToolsFolderWhenItExists)
{
    TempDir home;
    struct Case {
        const char* what;
        std::vector<std::string> folders; // made below home
        engine::TargetEnv env;
        std::map<std::string, std::string> want; // id → path below home
    } cases[] = {
        { "nothing there", {}, {}, {} },
        { "default places",
            { ".cache/pip/http", ".npm/_cacache/index-v5", ".cache/yarn/v6", ".local/share/pnpm/store/v3",
                ".cache/pnpm/metadata", ".cargo/registry/cache/index", ".cargo/git/db/repo", ".cache/go-build/00",
                "go/pkg/mod/cache", ".gradle/caches/8.5", ".m2/repository/org", ".cache/ccache/0",
                ".cache/JetBrains/IntelliJIdea2024.1" },
            {},
            { { "pip-cache", ".cache/pip" }, { "npm-cache", ".npm/_cacache" }, { "yarn-cache", ".cache/yarn" },
                { "pnpm-store", ".local/share/pnpm/store" }, { "pnpm-cache", ".cache/pnpm" },
                { "cargo-registry", ".cargo/registry/cache" }, { "cargo-git", ".cargo/git/db" },
                { "go-build", ".cache/go-build" }, { "go-modules", "go/pkg/mod" },
                { "gradle-caches", ".gradle/caches" }, { "maven-repository", ".m2/repository" },
                { "ccache", ".cache/ccache" }, { "jetbrains-caches", ".cache/JetBrains" } } },
        { "the older ccache folder", { ".ccache/0" }, {}, { { "ccache", ".ccache" } } },
        { "settings move them",
            { "xc/pip", "xc/go-build", "cargo/registry/cache", "cargo/git/db", "gocache", "gomod", "cc", "gr/caches",
                ".cache/pip" },
            [&] {
                // A lambda because these paths depend on the temporary home. The case also makes
                // xc/go-build and .cache/pip, which must lose: goCache wins over cacheHome for
                // go-build, and pip-cache is expected under xc once cacheHome is set.
                engine::TargetEnv e;
                e.cacheHome = home / "xc";
                e.cargoHome = home / "cargo";
                e.goCache = home / "gocache";
                e.goModCache = home / "gomod";
                e.ccacheDir = home / "cc";
                e.gradleHome = home / "gr";
                return e;
            }(),
            { { "pip-cache", "xc/pip" }, { "cargo-registry", "cargo/registry/cache" }, { "cargo-git", "cargo/git/db" },
                { "go-build", "gocache" }, { "go-modules", "gomod" }, { "gradle-caches", "gr/caches" },
                { "ccache", "cc" } } },
        { "a setting outside home or not absolute is not followed", { "go/pkg/mod/x", ".cache/go-build/00" },
            [] {
                // The two bad settings end differently. "off" is not absolute, so go-build falls
                // back to .cache/go-build. The module cache set outside home gives no go-modules
                // target at all, although go/pkg/mod exists in home.
                engine::TargetEnv e;
                e.goModCache = "/usr/lib/go/mod";
                e.goCache = "off";
                return e;
            }(),
            { { "go-build", ".cache/go-build" } } },
        { "the Flatpak data folder only when flatpak is there", { ".var/app/org.x.App" },
            [] {
                // The flag alone makes the difference: the next case has the same folder without
                // it and expects no targets.
                engine::TargetEnv e;
                e.flatpak = true;
                return e;
            }(),
            { { "flatpak-leftovers", ".var/app" } } },
        { "no Flatpak tool, no Flatpak row", { ".var/app/org.x.App" }, {}, {} },
    };
    for (const auto& c : cases) {
        // The cases share one home, so it is emptied each time; otherwise folders from an earlier
        // case would be offered in a later one. remove_all deletes home itself, hence the
        // create_directories after it.
        fs::remove_all(home.path());
        fs::create_directories(home.path());
        for (const auto& f : c.folders)
            fs::create_directories(home / f);
        std::map<std::string, std::string> want;
        for (const auto& [id, rel] : c.want)
            want[id] = home / rel;
        // Compares whole maps, so an unexpected target fails the case just as a missing one does.
        EXPECT_EQ(devPaths(engine::developerTargets(home.path(), c.env)), want) << c.what;
    }
    // A folder that is a link is never offered.
    fs::remove_all(home.path());
    // The link's destination exists and lies inside home, so being a link is the one thing that
    // can rule .cache/pip out.
    fs::create_directories(home / "real");
    fs::create_directories(home / ".cache");
    fs::create_directory_symlink(home / "real", home / ".cache/pip");
    EXPECT_TRUE(engine::developerTargets(home.path(), {}).empty());
}

// A developer cache inside the user's caches may go from there as a whole; the guarded
// targets still may not.
TEST(DeveloperTargets, ACacheInsideTheCachesCanGoWithThem)
{
    // guarded is cleared on pip alone; the other two targets keep the default, which the refusal
    // of /h/.cache/dl below relies on.
    engine::CleanupTarget pip { "pip-cache", "Cache do pip", "/h/.cache/pip" };
    pip.guarded = false;
    const std::vector<engine::CleanupTarget> targets
        = { { "user-caches", "Caches do usuário", "/h/.cache" }, { "downloads", "Downloads", "/h/.cache/dl" }, pip };
    // SafeToRemove answers with the refusal text, or nullopt when removal may go ahead. Both paths
    // asked about here are target folders lying inside user-caches, so the guarded flag is what
    // separates them.
    EXPECT_EQ(engine::SafeToRemove("/h/.cache/pip", targets), std::nullopt);
    EXPECT_EQ(engine::SafeToRemove("/h/.cache/dl", targets), "/h/.cache/dl contém uma pasta de limpeza; remoção recusada");
    // Filled in by the call with the target that holds the path. /h/.cache/pip/http lies below
    // both user-caches and pip-cache, and the deeper one is reported.
    engine::Inside inside;
    EXPECT_EQ(engine::SafeToRemove("/h/.cache/pip/http", targets, &inside), std::nullopt);
    EXPECT_EQ(inside.targetId, "pip-cache") << "the innermost target decides";
}

TEST(DeveloperCaches, GoFoldersComeFromGoItself)
{
    Engine engine;
    const std::string home = engine.home().path();
    makeDirs(home + "/gb");
    makeDirs(home + "/gm/cache");
    // The fake go prints one path per line, the build cache first and the module cache second.
    // That matches the argument order checked at the end, GOCACHE then GOMODCACHE; swapping either
    // one would swap the two targets. Both folders are made beforehand because a missing folder
    // isn't offered.
    engine.tools().add("go", home + "/gb\n" + home + "/gm\n");
    const auto targets = engine.get("/api/v1/cleanup/targets").json();
    ASSERT_TRUE(targets);
    const auto paths = devPaths(*targets);
    EXPECT_EQ(paths.count("xcode-derived"), 0u);
    EXPECT_EQ(paths.at("go-build"), home + "/gb");
    EXPECT_EQ(paths.at("go-modules"), home + "/gm");
    EXPECT_EQ(engine.tools().calls("go").at(0), "env GOCACHE GOMODCACHE");
}

// Go leaves its modules read-only, folders included; they go to the Trash and can be removed
// for good all the same, with no link followed.
TEST(DeveloperCaches, GoModuleCacheGoesThoughReadOnly)
{
    // Root isn't stopped by missing write bits, so as root this test would pass without proving
    // anything. When rerunUnprivileged() returns true, this process skips the body.
    if (pellara::test::rerunUnprivileged())
        return;
    Engine engine;
    const std::string mod = engine.home() / "go/pkg/mod";
    // Stands for a folder the cache merely links to. It is read-only as well, so code that
    // followed the link would have to change its mode or delete from it, and the checks at the end
    // would show either.
    TempDir outside;
    writeFile(outside / "keep/precious", "data");
    ::chmod((outside / "keep").c_str(), 0555);
    readOnlyModule(mod + "/github.com/a/b@v1.0.0");
    readOnlyModule(mod + "/example.com@v1.2.0"); // a read-only folder right in the cache
    readOnlyModule(mod + "/golang.org/x/text@v0.3.0");
    fs::create_directory_symlink(outside / "keep", mod + "/github.com/a/keep-link");
    ASSERT_EQ(devPaths(*engine.get("/api/v1/cleanup/targets").json()).at("go-modules"), mod);

    const auto scan = engine.get("/api/v1/cleanup/scan?target=go-modules").json();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->size(), 3u);
    const std::string trash = engine.trashDir() + "/files";
    for (const char* name : { "github.com", "example.com@v1.2.0" }) {
        const Reply r = engine.post("/api/v1/cleanup/remove", removal(mod + "/" + name, false).dump());
        EXPECT_EQ(r.status, 200) << name << " " << r.body;
        EXPECT_FALSE(exists(mod + "/" + name)) << name;
    }
    // What went to the Trash can be emptied by anyone's file manager.
    EXPECT_EQ(modeBits(trash + "/example.com@v1.2.0") & 0700, 0700u);
    // Checked two levels into the module, since giving back the owner's bits on the top folder
    // alone would still leave sub impossible to empty. The mask looks at the owner's bits and
    // ignores the rest.
    EXPECT_EQ(modeBits(trash + "/github.com/a/b@v1.0.0/sub") & 0700, 0700u);
    EXPECT_TRUE(exists(trash + "/github.com/a/keep-link"));
    const Reply gone = engine.post("/api/v1/cleanup/remove", removal(mod + "/golang.org", true).dump());
    EXPECT_EQ(gone.status, 200) << gone.body;
    EXPECT_FALSE(exists(mod + "/golang.org"));
    EXPECT_EQ(readFile(outside / "keep/precious"), "data");
    EXPECT_EQ(modeBits(outside / "keep"), 0555u) << "a linked folder is never touched";
    ::chmod((outside / "keep").c_str(), 0755);
}

TEST(DeveloperCaches, OnlyDataOfFlatpakAppsNoLongerInstalled)
{
    Engine engine;
    const std::string home = engine.home().path();
    const std::string data = home + "/.var/app";
    // One app per situation: Listed will be named by the flatpak tool, Folder is known just by its
    // install folder under .local/share/flatpak, and Gone by neither.
    for (const char* app : { "org.a.Listed", "org.b.Gone", "org.c.Folder" })
        writeFile(data + "/" + app + "/config/x", "1");
    makeDirs(home + "/.local/share/flatpak/app/org.c.Folder");
    // Asks the engine afresh on each call, because the fake tool changes between calls. A list and
    // not a set, so that a target offered twice would be counted twice.
    const auto ids = [&] {
        std::vector<std::string> out;
        const Json targets = *engine.get("/api/v1/cleanup/targets").json();
        for (const auto& t : targets)
            out.push_back(t["id"]);
        return out;
    };
    // No flatpak tool: none of that data is offered.
    auto now = ids();
    EXPECT_EQ(std::count(now.begin(), now.end(), "flatpak-leftovers"), 0);

    engine.tools().add("flatpak", "org.a.Listed\n");
    now = ids();
    EXPECT_EQ(std::count(now.begin(), now.end(), "flatpak-leftovers"), 1);
    const auto scan = engine.get("/api/v1/cleanup/scan?target=flatpak-leftovers").json();
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->size(), 1u);
    EXPECT_EQ((*scan)[0]["name"], "org.b.Gone");
    // The refusal covers an installed app's data folder itself and also a path below it, here
    // config.
    for (const char* kept : { "org.a.Listed", "org.c.Folder/config" }) {
        const Reply r = engine.post("/api/v1/cleanup/remove", removal(data + "/" + kept, false).dump());
        EXPECT_EQ(r.status, 403) << kept;
        EXPECT_NE(errorOf(r).find("app Flatpak instalado"), std::string::npos) << kept;
    }
    EXPECT_EQ(engine.post("/api/v1/cleanup/remove", removal(data + "/org.b.Gone", false).dump()).status, 200);
    EXPECT_TRUE(exists(data + "/org.a.Listed/config/x"));
    EXPECT_TRUE(exists(data + "/org.c.Folder/config/x"));
    // Looks for the call among all of them, as the tool may run several times. The fake output
    // never names org.c.Folder, so its install folder is what protected it above.
    const std::vector<std::string> calls = engine.tools().calls("flatpak");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "list --app --system --columns=application"), calls.end());

    // Every app there installed: nothing to offer. flatpak failing: nothing either.
    engine.tools().add("flatpak", "org.a.Listed\norg.b.Gone\n");
    // The removal above took this folder away, so it is put back. The tool now lists Gone as well,
    // which leaves no leftovers and therefore no target.
    writeFile(data + "/org.b.Gone/x", "1");
    now = ids();
    EXPECT_EQ(std::count(now.begin(), now.end(), "flatpak-leftovers"), 0);
    // Exit status 1 with no output must not be read as "no apps installed", or all the data would
    // count as leftover. The scan comes back empty and even org.b.Gone is refused.
    engine.tools().add("flatpak", "", 1);
    EXPECT_EQ(engine.get("/api/v1/cleanup/scan?target=flatpak-leftovers").body, "[]\n");
    EXPECT_EQ(engine.post("/api/v1/cleanup/remove", removal(data + "/org.b.Gone", true).dump()).status, 403);
}
