// The space browser's sizes route against du itself, on a tree with hard links, links,
// hidden and awkward names, an unreadable folder and a deep spread of folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "harness.h"
#include "unprivileged.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// What the answer says about one item. -1 is no real size, so an entry that was never filled in
// cannot match what du reports.
struct Sized {
    bool isDir = false;
    int64_t size = -1;
};

// The answer's lines in their order (blank lines skipped), each decoded.
std::vector<std::pair<std::string, Sized>> lines(const Reply& r)
{
    std::vector<std::pair<std::string, Sized>> out;
    std::istringstream in(r.body);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        // Each line is a JSON document of its own, so it is wrapped in a Reply to decode names the
        // same way as in other answers.
        Reply one;
        one.body = line;
        const auto j = one.json();
        // One bad line empties the whole result, so the caller's count check fails instead of
        // passing on the good lines.
        if (!j)
            return {};
        out.push_back({ (*j)["name"].get<std::string>(), { (*j)["isDir"].get<bool>(), (*j)["size"].get<int64_t>() } });
    }
    return out;
}

// `du -sxk -- ITEM` run inside `folder`, in bytes.
int64_t duBytes(const std::string& folder, const std::string& item)
{
    // -s gives one total per item, -x stays on one file system and -k counts in KiB. The -- keeps
    // a name from being read as an option, and the single quotes protect spaces, & and <; neither
    // argument may contain a single quote itself.
    const std::string command = "cd '" + folder + "' && du -sxk -- '" + item + "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return -1;
    long long kib = -1;
    // du's exit status is not looked at, because du reports failure for an unreadable folder yet
    // still prints its size.
    if (std::fscanf(p, "%lld", &kib) != 1)
        kib = -1;
    ::pclose(p);
    // A count of 8 becomes 8192 bytes; a failed read becomes -1024, which matches no real size.
    return kib * 1024;
}

} // namespace

TEST(Sizes, EachItemAsDuCountsItFilesFirst)
{
    if (pellara::test::rerunUnprivileged())
        return;
    Engine engine;
    TempDir dir;
    TempDir outside;
    // Larger than the other files, so a link that was followed would stand out in the sizes.
    writeFile(outside / "big", std::string(400 * 1024, 'x'));
    writeFile(dir / "tree/a/one", std::string(5000, 'a'));
    writeFile(dir / "tree/a/b/c/two", std::string(70000, 'b'));
    for (int i = 0; i < 40; ++i)
        writeFile(dir / ("tree/spread/d" + std::to_string(i) + "/f"), std::string(size_t(100 * i), 'c'));
    writeFile(dir / "tree/pair/one", std::string(90000, 'p'));
    fs::create_hard_link(dir / "tree/pair/one", dir / "tree/pair/two"); // once within the item
    fs::create_hard_link(dir / "tree/pair/one", dir / "tree/also"); // and again in another item
    fs::create_symlink(outside / "big", dir / "tree/file-link");
    fs::create_directory_symlink(outside.path(), dir / "tree/dir-link");
    writeFile(dir / "tree/.hidden", std::string(9000, 'h'));
    writeFile(dir / "tree/a & <b>", "x");
    writeFile(dir / "tree/closed/secret", std::string(50000, 's'));
    ::chmod((dir / "tree/closed").c_str(), 0);
    writeFile(dir / "tree/empty-file", "");

    // Asked while closed is locked. The mode is restored right afterwards, before an ASSERT can
    // leave the test with a folder nobody can enter.
    const Reply r = engine.getPath("/api/v1/sizes", dir / "tree");
    ::chmod((dir / "tree/closed").c_str(), 0700);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.contentType, "application/x-ndjson");
    const auto got = lines(r);
    ASSERT_EQ(got.size(), 10u) << r.body;
    std::map<std::string, Sized> byName;
    bool folderSeen = false;
    for (const auto& [name, sized] : got) {
        // Fails for a file that comes after any folder; the order within the files or within the
        // folders is not checked.
        EXPECT_FALSE(folderSeen && !sized.isDir) << name << " came after a folder";
        folderSeen = folderSeen || sized.isDir;
        byName[name] = sized;
    }
    ::chmod((dir / "tree/closed").c_str(), 0);
    // The folder is locked again for du, so that both sides count closed itself without the 50000
    // bytes inside.
    for (const auto& [name, sized] : byName)
        EXPECT_EQ(sized.size, duBytes(dir / "tree", name)) << name;
    ::chmod((dir / "tree/closed").c_str(), 0700);
    // A link to a folder is not a folder on this route, unlike on the list route, because its size
    // is that of the link.
    const std::map<std::string, bool> dirs { { "a", true }, { "spread", true }, { "pair", true }, { "closed", true },
        { "dir-link", false }, { "file-link", false }, { "also", false }, { ".hidden", false },
        { "a & <b>", false }, { "empty-file", false } };
    for (const auto& [name, isDir] : dirs) {
        // Must come before the lookups below: operator[] would add a missing name with size -1,
        // which would pass the "less than" checks.
        ASSERT_TRUE(byName.count(name)) << name;
        EXPECT_EQ(byName[name].isDir, isDir) << name;
    }
    EXPECT_LT(byName["file-link"].size, 400 * 1024) << "links are not followed";
    EXPECT_LT(byName["pair"].size, 2 * 90000) << "a hard link counts once within an item";
    EXPECT_GE(byName["also"].size, 90000) << "and again in an item of its own";
}

TEST(Sizes, AFolderThatCannotBeReadIsAnError)
{
    Engine engine;
    TempDir dir;
    writeFile(dir / "file", "x");
    // A missing folder and a plain file both fail to open as a folder, and the error has to name
    // the path.
    for (const std::string& path : { dir / "missing", dir / "file" }) {
        const Reply r = engine.getPath("/api/v1/sizes", path);
        EXPECT_EQ(r.status, 400) << path;
        EXPECT_NE(errorOf(r).find(path), std::string::npos) << errorOf(r);
    }
    EXPECT_EQ(errorOf(engine.get("/api/v1/sizes?path=relative")), "path absoluto obrigatório");
    // The path is cleaned as text before it is opened, so missing/.. means dir even though missing
    // does not exist. The single line expected is the entry for file.
    const Reply empty = engine.getPath("/api/v1/sizes", dir / "missing/..");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(lines(empty).size(), 1u) << empty.body;
}
