// The engine over real HTTP: access rules, listing, usage and the server's own limits.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "harness.h"
#include "unprivileged.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Keeps the answer's order, so that comparing the result with a literal vector checks the sorting
// as well as the names.
std::vector<std::string> names(const Json& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e["name"].get<std::string>());
    return out;
}

} // namespace

TEST(Server, HealthAnswersWithoutTokenAndLogsItsAddressOnly)
{
    Engine engine;
    // The last argument leaves the token out, here and in the tests below.
    const Reply r = engine.get("/healthz", {}, false);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"status\":\"ok\"}\n");
    EXPECT_EQ(r.contentType, "application/json");
    // The port is part of the searched text, so the logged address must be the one the engine
    // really listens on.
    EXPECT_NE(
        engine.log().find(" pellara_explorer_engine em 127.0.0.1:" + std::to_string(engine.port())), std::string::npos)
        << engine.log();
    // The token is a credential, so the log must not contain it anywhere.
    EXPECT_EQ(engine.log().find(engine.token()), std::string::npos);
}

TEST(Server, AccessRules)
{
    Engine engine;
    const std::string port = std::to_string(engine.port());
    // One request and the rule it meets. The foreign host, Origin and cross-site cases on the list
    // route carry the right token, so their 403 can only come from the rule they are named after.
    struct Case {
        const char* what;
        std::string route;
        httplib::Headers headers;
        // Whether the harness adds the engine's real token; the wrong-token cases set it to false
        // and bring their own header.
        bool token;
        int status;
        std::string error;
    } cases[] = {
        { "no token", "/api/v1/list?path=/", {}, false, 403, "token inválido" },
        { "wrong token", "/api/v1/list?path=/", { { "X-Explorer-Token", "t0k3n-for-tests-x" } }, false, 403,
            "token inválido" },
        { "token of other length", "/api/v1/list?path=/", { { "X-Explorer-Token", "t" } }, false, 403,
            "token inválido" },
        { "token", "/api/v1/list?path=/", {}, true, 200, "" },
        { "localhost host", "/api/v1/list?path=/", { { "Host", "localhost:" + port } }, true, 200, "" },
        { "foreign host", "/api/v1/list?path=/", { { "Host", "evil.example:" + port } }, true, 403,
            "host não permitido" },
        { "host without port", "/healthz", { { "Host", "127.0.0.1" } }, false, 403, "host não permitido" },
        { "origin", "/api/v1/list?path=/", { { "Origin", "http://127.0.0.1:" + port } }, true, 403,
            "origem não permitida" },
        { "origin on health", "/healthz", { { "Origin", "null" } }, false, 403, "origem não permitida" },
        { "cross-site fetch", "/api/v1/list?path=/", { { "Sec-Fetch-Site", "cross-site" } }, true, 403,
            "origem não permitida" },
        { "same-origin fetch", "/api/v1/list?path=/", { { "Sec-Fetch-Site", "same-origin" } }, true, 200, "" },
    };
    for (const auto& c : cases) {
        const Reply r = engine.get(c.route, c.headers, c.token);
        EXPECT_EQ(r.status, c.status) << c.what;
        // An empty error marks a case that should succeed, whose body has no error text to
        // compare.
        if (!c.error.empty()) {
            EXPECT_EQ(errorOf(r), c.error) << c.what;
            EXPECT_EQ(r.contentType, "application/json") << c.what;
        }
    }
}

// Health needs no token and still answers. The list is refused although a token header is sent,
// and the cleanup targets are refused with no header at all.
TEST(Server, WithoutTokenEverythingButHealthIsRefused)
{
    Engine::Options o;
    o.token = "";
    Engine engine(o);
    EXPECT_EQ(engine.get("/healthz", {}, false).status, 200);
    const Reply r = engine.get("/api/v1/list?path=/", { { "X-Explorer-Token", "" } }, false);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errorOf(r), "token inválido");
    EXPECT_EQ(engine.get("/api/v1/cleanup/targets", {}, false).status, 403);
}

TEST(Server, RefusesNonLoopbackAddressesAndATakenPort)
{
    // The first three would listen beyond loopback: on every interface, on every interface through
    // an empty host, and on a private network address. The last has a loopback host but a port
    // that is not a number.
    for (const char* addr : { "0.0.0.0:8140", ":8140", "10.1.2.3:8140", "127.0.0.1:notaport" }) {
        Engine::Options o;
        o.env["EXPLORER_ADDR"] = addr;
        // The engine is expected to exit during startup, so the harness must not wait for it to
        // become ready.
        o.wait = false;
        Engine engine(o);
        EXPECT_EQ(engine.exitStatus(), 1) << addr;
    }
    // Must stay alive until second has exited, because it is what holds the port.
    Engine first;
    Engine::Options o;
    o.env["EXPLORER_ADDR"] = "127.0.0.1:" + std::to_string(first.port());
    o.wait = false;
    Engine second(o);
    EXPECT_EQ(second.exitStatus(), 1);
    // Exit status 1 is shared with the refused addresses above; the log text shows that this exit
    // came from listening.
    EXPECT_NE(second.log().find("listen tcp"), std::string::npos) << second.log();
}

TEST(Server, UnknownPathsAre404PlainText)
{
    Engine engine;
    // Routes match exactly: a trailing slash after list or healthz makes another, unknown path,
    // and so does the bare /api/v1 prefix.
    for (const char* route : { "/api/v1/list/?path=/", "/nothing", "/api/v1", "/healthz/" }) {
        const Reply r = engine.get(route);
        EXPECT_EQ(r.status, 404) << route;
        // rfind from position 0 is a prefix test, so a charset parameter may follow the media
        // type.
        EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u) << route;
    }
}

TEST(Server, PostBodiesMustBeJson)
{
    Engine engine;
    // The list route accepts any method, so this 415 is about the body's type and not about POST.
    const Reply r = engine.post("/api/v1/list?path=/", "a=b", "application/x-www-form-urlencoded");
    EXPECT_EQ(r.status, 415);
    EXPECT_EQ(errorOf(r), "Content-Type deve ser application/json");
    // Parameters after the media type must not count against it.
    EXPECT_EQ(engine.post("/api/v1/list?path=/", "{}", "application/json; charset=utf-8").status, 200);
    // "Any" routes serve every method alike.
    EXPECT_EQ(engine.post("/healthz", "", "").status, 200);
}

// Opens connections that send nothing and keeps them open while requests run. A server that gave
// each connection a worker thread of its own could run out of threads and leave the requests
// waiting.
TEST(Server, IdleConnectionsDoNotStarveRequests)
{
    Engine engine;
    std::vector<int> idle;
    for (int i = 0; i < 24; ++i)
        idle.push_back(connectTo(engine.port()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine.get("/healthz").status, 200);
    // Closed only after the requests, since closing earlier would free the server and prove
    // nothing.
    for (int s : idle)
        ::close(s);
}

TEST(Server, DropsAConnectionWhoseHeadersNeverEnd)
{
    Engine engine;
    const int s = connectTo(engine.port());
    ASSERT_GE(s, 0);
    // The blank line that ends a header section is missing, so the server never has a complete
    // request to answer.
    const std::string partial = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(::send(s, partial.data(), partial.size(), 0), static_cast<ssize_t>(partial.size()));
    // Longer than the server should take to drop the connection. If it expires, recv returns -1
    // and the final check fails instead of the test hanging.
    timeval guard { 60, 0 };
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    char buf[64];
    ssize_t n;
    // Skips whatever the server may send before closing. The loop leaves n at 0 for an orderly
    // close and at -1 for a timeout or a reset.
    while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) { }
    EXPECT_EQ(n, 0) << "the server closes the connection rather than wait forever";
    ::close(s);
}

// gtest builds a new fixture object for each test, so every listing test starts with its own
// engine and its own folder.
class Listing : public ::testing::Test {
protected:
    Engine engine;
    TempDir dir;
};

TEST_F(Listing, BadPathsAre400)
{
    const std::string missing = dir / "missing";
    writeFile(dir / "file.txt", "x");
    // The %00 cases decode to a NUL byte, which would cut the path short in a system call; they
    // are refused like a relative path, even when the part before the NUL exists.
    struct Case {
        std::string query;
        std::string error; // empty: the system's text, checked for the path
    } cases[] = {
        { "", "path absoluto obrigatório" },
        { "?path=", "path absoluto obrigatório" },
        { "?path=relative/x", "path absoluto obrigatório" },
        { "?path=%00", "path absoluto obrigatório" },
        { "?path=/tmp%00/x", "path absoluto obrigatório" },
        { "?path=" + percentEncode(missing), "" },
        { "?path=" + percentEncode(dir / "file.txt"), "" },
    };
    for (const auto& c : cases) {
        for (const char* route : { "/api/v1/list", "/api/v1/usage" }) {
            // These two paths are errors for the list route alone: usage answers 200 for a missing
            // folder and counts a file given as its root.
            if (c.error.empty() && std::string(route) == "/api/v1/usage")
                continue;
            const Reply r = engine.get(route + c.query);
            EXPECT_EQ(r.status, 400) << route << c.query;
            if (!c.error.empty())
                EXPECT_EQ(errorOf(r), c.error) << route << c.query;
            else
                EXPECT_NE(errorOf(r).find("open /"), std::string::npos) << errorOf(r);
        }
    }
    // The loop checks only that the system's text is passed on; these two lines check that it
    // gives the right reason for each path.
    EXPECT_NE(errorOf(engine.getPath("/api/v1/list", dir / "file.txt")).find("Not a directory"), std::string::npos);
    EXPECT_NE(errorOf(engine.getPath("/api/v1/list", missing)).find("No such file"), std::string::npos);
}

TEST_F(Listing, EntriesSortedFoldersFirstByBytes)
{
    makeDirs(dir / "Zeta");
    makeDirs(dir / "beta");
    writeFile(dir / "alpha", "12345");
    writeFile(dir / "B.txt", "");
    writeFile(dir / "a.txt", "");
    writeFile(dir / ".hidden", "");
    writeFile(dir / "a&b", "");
    // A link to a folder sorts among the folders, which is why "link" is expected third and not
    // among the files.
    fs::create_directory_symlink(dir / "Zeta", dir / "link");
    // The extra slashes and the dot must be cleaned away, or the entry paths compared below would
    // contain them.
    const Reply r = engine.getPath("/api/v1/list", dir.path() + "//./");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json list = *r.json();
    // Plain byte order: Z (0x5A) comes before b (0x62), and a&b before a.txt before alpha because
    // & is 0x26, the dot 0x2E and l 0x6C.
    EXPECT_EQ(names(list),
        (std::vector<std::string> { "Zeta", "beta", "link", ".hidden", "B.txt", "a&b", "a.txt", "alpha" }));
    // Looks at the raw body because parsing turns the escape back into a plain &, as the names
    // above show.
    EXPECT_NE(r.body.find("a\\u0026b"), std::string::npos);
    // The last of the eight entries in the order just checked.
    const Json& alpha = list[7];
    std::vector<std::string> keys;
    for (const auto& [k, v] : alpha.items())
        keys.push_back(k);
    // Compares the order of the keys too, which relies on Json keeping them as they came in the
    // answer.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "name", "path", "isDir", "size", "modTime", "isLink", "linkTarget", "broken" }));
    EXPECT_EQ(alpha["isLink"], false);
    EXPECT_EQ(alpha["linkTarget"], "");
    EXPECT_EQ(alpha["broken"], false);
    EXPECT_EQ(alpha["path"], dir / "alpha");
    EXPECT_EQ(alpha["size"], 5);
    struct stat st { };
    ::stat((dir / "alpha").c_str(), &st);
    // modTime is in whole seconds; the nanoseconds of the file's time are dropped.
    EXPECT_EQ(alpha["modTime"], st.st_mtim.tv_sec);
    EXPECT_EQ(list[0]["isDir"], true);
}

// Builds links to a folder, to a file, to nothing, to another broken link and to a name that is
// not UTF-8. Kind and brokenness must come from following the link, while size and target text
// come from the link itself.
TEST_F(Listing, LinksShowTheirTargetsKindAndTextButKeepTheirOwnSize)
{
    TempDir outside;
    makeDirs(outside / "projetos");
    writeFile(outside / "notas.txt", "123456789");
    fs::create_directory_symlink(outside / "projetos", dir / "pasta");
    fs::create_symlink(outside / "notas.txt", dir / "arquivo");
    fs::create_symlink("../nao/existe", dir / "quebrado");
    // Its target exists as a link, but that link leads nowhere, so following the chain fails and
    // this one counts as broken too.
    fs::create_symlink("quebrado", dir / "encadeado");
    fs::create_symlink(std::string("caf\xff"), dir / "estranho");
    const Reply r = engine.getPath("/api/v1/list", dir.path());
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("\"linkTarget\":\"caf\\udcff\""), std::string::npos) << r.body;
    const Json list = *r.json();
    struct Case {
        std::string name;
        bool isDir;
        bool broken;
        std::string target;
    } cases[] = {
        { "pasta", true, false, outside / "projetos" },
        { "arquivo", false, false, outside / "notas.txt" },
        { "encadeado", false, true, "quebrado" },
        { "estranho", false, true, std::string("caf\xff") },
        { "quebrado", false, true, "../nao/existe" },
    };
    EXPECT_EQ(names(list), (std::vector<std::string> { "pasta", "arquivo", "encadeado", "estranho", "quebrado" }));
    for (const Case& c : cases) {
        const auto e = std::find_if(list.begin(), list.end(), [&](const Json& j) { return j["name"] == c.name; });
        // Has to stop the test on a missing name, because the lines after it dereference the
        // iterator.
        ASSERT_NE(e, list.end()) << c.name;
        EXPECT_EQ((*e)["isLink"], true) << c.name;
        EXPECT_EQ((*e)["isDir"], c.isDir) << c.name;
        EXPECT_EQ((*e)["broken"], c.broken) << c.name;
        EXPECT_EQ((*e)["linkTarget"], c.target) << c.name;
        struct stat own { };
        // lstat measures the link itself. For arquivo, stat would give the 9 bytes of its target
        // and hide a wrong answer.
        ASSERT_EQ(::lstat((dir / c.name).c_str(), &own), 0);
        EXPECT_EQ((*e)["size"], static_cast<int64_t>(own.st_size)) << c.name;
    }
}

TEST_F(Listing, AnswersAreNotCompressedWhateverTheClientAccepts)
{
    // Makes the list answer long and repetitive, the kind a server that compresses would choose to
    // compress.
    for (int i = 0; i < 200; ++i)
        writeFile(dir / ("arquivo_" + std::to_string(i) + ".txt"), "");
    const std::string list = "/api/v1/list?path=" + percentEncode(dir.path());
    struct Case {
        std::string target;
        int status;
    } cases[] = { { list, 200 }, { "/api/v1/list?path=relative", 400 }, { "/healthz", 200 } };
    for (const char* accept : { "br", "gzip", "deflate", "zstd, br, gzip, deflate" }) {
        for (const auto& c : cases) {
            // The request is written out by hand so that its Accept-Encoding is exactly the one
            // under test.
            const Reply r = exchange(engine.port(),
                { "GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port())
                    + "\r\nX-Explorer-Token: " + engine.token() + "\r\nAccept-Encoding: " + accept
                    + "\r\nConnection: close\r\n\r\n" });
            const std::string what = c.target + " accepting " + accept;
            ASSERT_EQ(r.status, c.status) << what << "\n" << r.head;
            EXPECT_EQ(r.header("Content-Encoding"), std::nullopt) << what;
            // The announced length must match the bytes received, which also rules out a length
            // taken before some later encoding.
            EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size())) << what;
            const auto body = r.json();
            ASSERT_TRUE(body) << what;
            if (c.target == list) {
                EXPECT_EQ(body->size(), 200u) << what;
            }
        }
    }
}

TEST_F(Listing, RootAndClimbingPaths)
{
    const Reply root = engine.getPath("/api/v1/list", "/");
    ASSERT_EQ(root.status, 200);
    const Json rootList = *root.json();
    // Joining the root with a name must give "/etc", not "//etc".
    for (const auto& e : rootList)
        EXPECT_EQ(e["path"].get<std::string>(), "/" + e["name"].get<std::string>());
    // The .. is resolved before listing, so the entries carry /etc/ paths with no trace of /tmp.
    const Reply etc = engine.get("/api/v1/list?path=/tmp/../etc");
    ASSERT_EQ(etc.status, 200);
    EXPECT_EQ((*etc.json())[0]["path"].get<std::string>().rfind("/etc/", 0), 0u);
}

TEST_F(Listing, EmptyFolderIsAnEmptyArray)
{
    const Reply r = engine.getPath("/api/v1/list", dir.path());
    EXPECT_EQ(r.status, 200);
    // No entries is an empty array, not null, so a client can loop over the answer without a
    // special case.
    EXPECT_EQ(r.body, "[]\n");
}

TEST_F(Listing, NamesThatAreNotUtf8RoundTrip)
{
    // Neither byte forms valid UTF-8 in this position, so the name cannot be put into JSON as it
    // is.
    const std::string odd = std::string("caf\xff") + "\xe9"; // Latin-1 bytes
    makeDirs(dir / odd);
    writeFile(dir / odd + "/inner", "abc");
    const Reply r = engine.getPath("/api/v1/list", dir.path());
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("caf\\udcff\\udce9"), std::string::npos) << r.body;
    const Json list = *r.json();
    ASSERT_EQ(list.size(), 1u);
    const std::string back = list[0]["path"].get<std::string>();
    EXPECT_EQ(back, dir / odd);
    // Sends the path back just as the list gave it, as a client opening the folder would; both
    // routes must find the same folder on disk.
    const Reply inner = engine.getPath("/api/v1/list", back);
    ASSERT_EQ(inner.status, 200) << inner.body;
    EXPECT_EQ((*inner.json())[0]["name"], "inner");
    const Reply usage = engine.getPath("/api/v1/usage", back);
    EXPECT_EQ((*usage.json())["totalBytes"], 3);
    EXPECT_EQ((*usage.json())["root"], back);
}

TEST_F(Listing, UnreadableFolderIs400)
{
    // Root can read a folder whatever its mode, so the refusal can only be seen without
    // privileges. When the helper returns true, this process has nothing left to check.
    if (pellara::test::rerunUnprivileged())
        return;
    makeDirs(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0);
    const Reply r = engine.getPath("/api/v1/list", dir / "closed");
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(errorOf(r).find("Permission denied"), std::string::npos);
}

class UsageScan : public ::testing::Test {
protected:
    Engine engine;
    TempDir dir;
    // Fetches usage for a path and checks for status 200. An empty top leaves the parameter out,
    // and an answer that does not parse comes back as a null Json. top goes into the query
    // unencoded, so it must hold only characters allowed there.
    Json usage(const std::string& path, const std::string& top = "")
    {
        const Reply r = engine.getPath("/api/v1/usage", path, top.empty() ? "" : "&top=" + top);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json().value_or(Json());
    }
};

TEST_F(UsageScan, EmptyFolder)
{
    const Reply r = engine.getPath("/api/v1/usage", dir.path() + "/");
    // The trailing slash is gone from root, and largest is null rather than an empty array when no
    // file was found.
    EXPECT_EQ(r.body, "{\"root\":\"" + dir.path() + "\",\"totalBytes\":0,\"files\":0,\"largest\":null}\n");
    // usage() also expects 200, so a folder that does not exist counts as an empty one and not as
    // an error.
    EXPECT_EQ(usage(dir / "missing")["largest"], nullptr);
}

TEST_F(UsageScan, TopRules)
{
    // File i holds i bytes and goes into folder d(i % 4), so sizes run from 1 to 30 with no ties
    // and add up to 30 * 31 / 2 = 465.
    for (int i = 1; i <= 30; ++i)
        writeFile(dir / ("d" + std::to_string(i % 4) + "/f" + std::to_string(i)), std::string(i, 'x'));
    // A top that is absent, zero, negative or not wholly a number falls back to 20. It limits only
    // the largest list; files and totalBytes still cover all 30.
    for (const char* top : { "", "0", "-3", "abc", "2x" }) {
        const Json u = usage(dir.path(), top);
        EXPECT_EQ(u["largest"].size(), 20u) << top;
        EXPECT_EQ(u["files"], 30);
        EXPECT_EQ(u["totalBytes"], 465);
    }
    const Json five = usage(dir.path(), "5");
    ASSERT_EQ(five["largest"].size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Largest first: 30, 29, 28, 27, 26.
        EXPECT_EQ(five["largest"][i]["size"], 30 - i);
        EXPECT_EQ(five["largest"][i]["isDir"], false);
    }
    // 30 % 4 is 2, which puts the largest file in d2.
    EXPECT_EQ(five["largest"][0]["path"], dir / "d2/f30");
}

TEST_F(UsageScan, LinksAndUnreadableFoldersCountNothing)
{
    if (pellara::test::rerunUnprivileged())
        return;
    // The sizes differ so that a wrong total shows its cause: following a link adds 1000, reading
    // the closed folder adds 6, and only the 4 bytes of own belong.
    TempDir outside;
    writeFile(outside / "big", std::string(1000, 'x'));
    writeFile(dir / "own", "abcd");
    fs::create_symlink(outside / "big", dir / "file-link");
    fs::create_directory_symlink(outside.path(), dir / "dir-link");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    writeFile(dir / "closed/secret", "123456");
    ::chmod((dir / "closed").c_str(), 0);
    // The scan still answers 200 with what it could read; the closed folder is passed over, and
    // the pipe is no regular file.
    const Json u = usage(dir.path());
    EXPECT_EQ(u["totalBytes"], 4);
    EXPECT_EQ(u["files"], 1);
    // A file given as the root counts itself; a link given as the root counts nothing.
    EXPECT_EQ(usage(dir / "own")["totalBytes"], 4);
    EXPECT_EQ(usage(dir / "dir-link")["files"], 0);
}

TEST_F(UsageScan, ParallelWalkMatchesASequentialCount)
{
    // Makes 40 folders of 25 files, 1000 in all, spread under five parents. Sizes lie between 0
    // and 96; empty files still add to the file count.
    int64_t expected = 0, files = 0;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 25; ++f) {
            const std::string content((d * 31 + f * 7) % 97, 'y');
            writeFile(
                dir / ("a" + std::to_string(d % 5) + "/b" + std::to_string(d) + "/c" + std::to_string(f)), content);
            expected += static_cast<int64_t>(content.size());
            ++files;
        }
    // Checks the test's own arithmetic against the disk first, so that a later mismatch can only
    // be the engine's.
    int64_t seq = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file())
            seq += static_cast<int64_t>(e.file_size());
    ASSERT_EQ(seq, expected);
    // Repeated because a race between threads need not show in a single run.
    for (int run = 0; run < 3; ++run) {
        const Json u = usage(dir.path(), "3");
        EXPECT_EQ(u["totalBytes"], expected);
        EXPECT_EQ(u["files"], files);
        // 96 is the highest remainder of 97 and does occur: d = 25 and f = 0 give 775, which is 7
        // * 97 + 96.
        EXPECT_EQ(u["largest"][0]["size"], 96);
    }
}
