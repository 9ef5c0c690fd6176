// Request bodies and methods over real sockets: every byte of a body reaches its handler
// however it arrives, bodies are bounded and refused plainly, every method reaches the router.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "harness.h"

using namespace enginetest;

namespace {

// Encodes data in chunked framing: a hex length line, the bytes, CRLF, then the zero-length chunk
// that ends the body. Empty data gives just that last chunk. piece must be above 0, or the loop
// would never advance.
std::string chunked(const std::string& data, size_t piece)
{
    std::string out;
    for (size_t at = 0; at < data.size(); at += piece) {
        // substr stops at the end of data, so the last piece may be shorter and its length line
        // has to come from part, not from piece.
        const std::string part = data.substr(at, piece);
        // Room for the longest 64-bit length: 16 hex digits, CRLF and the closing NUL make 19
        // bytes.
        char size[20];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

TEST(RequestBodies, ReachTheirHandlerWholeOrAreRefusedPlainly)
{
    Engine engine;
    // The prune answer is computed from this canned output: 1.5kB with a decimal kilo is the 1500
    // expected in freed.
    engine.tools().add("docker", "Total reclaimed space: 1.5kB\n");
    const std::string host = "Host: 127.0.0.1:" + std::to_string(engine.port()) + "\r\n";
    const std::string token = "X-Explorer-Token: " + engine.token() + "\r\n";
    // Connection: close makes the server end the connection after its answer, so the end of the
    // stream marks the end of the reply.
    const std::string json = "Content-Type: application/json\r\nConnection: close\r\n";
    const std::string remove = "POST /api/v1/cleanup/remove HTTP/1.1\r\n" + host + token + json;
    const std::string prune = "POST /api/v1/docker/prune HTTP/1.1\r\n" + host + token + json;
    const std::string te = "Transfer-Encoding: chunked\r\n\r\n";
    // The handler refuses this path with its own text only after reading the body whole.
    const std::string body = R"({"path":"/nowhere/x","permanent":false})";
    const std::string refused = "/nowhere/x fora das pastas de limpeza permitidas";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // The body has 39 bytes, so this makes five chunks of 7 and one of 4. Its first 10 bytes are
    // "7\r\n" plus seven data bytes, so the split case below cuts between a chunk's data and its
    // closing CRLF.
    const std::string inChunks = chunked(body, 7);
    // 2 << 20 is 2097152, the number written out in the Content-Length case below; change both
    // together.
    const std::string twoMB(2 << 20, 'x');
    const std::string freed = "{\"freedBytes\":1500}\n";
    // One request and its expected answer. The two 10 MB cases reach the limit differently: the
    // chunked one gives no total in advance, while the announced one sends no body byte, so its
    // 413 must come from the header alone.
    struct Case {
        const char* what;
        // The request's bytes in sending order; two parts split the body so that it does not
        // arrive with the headers in one piece.
        std::vector<std::string> parts;
        int status;
        std::string answer; // the error text, or the whole body of a 200
    } cases[] = {
        { "chunked body in the headers' packet", { remove + te + inChunks }, 403, refused },
        { "chunked: headers and 10 body bytes, then the rest",
            { remove + te + inChunks.substr(0, 10), inChunks.substr(10) }, 403, refused },
        { "length: headers and 10 body bytes, then the rest", { remove + length + body.substr(0, 10), body.substr(10) },
            403, refused },
        { "Expect: 100-continue with the body at once", { remove + "Expect: 100-continue\r\n" + length + body }, 403,
            refused },
        { "2 MB body on a route that reads none", { prune + "Content-Length: 2097152\r\n\r\n" + twoMB }, 200, freed },
        { "2 MB chunked body on a route that reads none", { prune + te + chunked(twoMB, 65536) }, 200, freed },
        { "10 MB chunked body", { remove + te + chunked(std::string(10 << 20, 'y'), 65536) }, 413,
            "corpo grande demais" },
        { "10 MB body announced", { remove + "Content-Length: 10485760\r\n\r\n" }, 413, "corpo grande demais" },
        { "100 KB request line", { "GET /healthz?x=" + std::string(100000, 'a') + " HTTP/1.1\r\n" + host + "\r\n" },
            414, "endereço grande demais" },
        // Refused on the header section, although the body never comes.
        { "no token", { "POST /api/v1/cleanup/remove HTTP/1.1\r\n" + host + json + te }, 403, "token inválido" },
        { "an Origin", { "POST /api/v1/cleanup/remove HTTP/1.1\r\n" + host + token + "Origin: null\r\n" + json + te },
            403, "origem não permitida" },
        { "a form body",
            { "POST /api/v1/cleanup/remove HTTP/1.1\r\n" + host + token + "Content-Type: text/plain\r\n" + te }, 415,
            "Content-Type deve ser application/json" },
        { "a broken chunk size", { remove + te + "zz\r\n" }, 400, "requisição inválida" },
        { "both framings", { remove + "Content-Length: 5\r\n" + te + "0\r\n\r\n" }, 400, "requisição inválida" },
        { "another transfer coding", { remove + "Transfer-Encoding: gzip\r\n\r\n" }, 501,
            "Transfer-Encoding não suportado" },
    };
    for (const auto& c : cases) {
        const Reply r = exchange(engine.port(), c.parts);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 200);
        // A 200 is compared byte for byte, final newline included; other statuses are compared by
        // their error text.
        EXPECT_EQ(r.status == 200 ? r.body : errorOf(r), c.answer) << c.what;
    }
}

// With Expect: 100-continue the body is asked for once the header section is accepted.
TEST(RequestBodies, ExpectContinueIsAnsweredBeforeTheBody)
{
    Engine engine;
    const std::string body = R"({"path":"/nowhere/x","permanent":false})";
    const int s = connectTo(engine.port());
    ASSERT_GE(s, 0);
    // Sends the header section alone. Content-Length promises a body that is held back until the
    // interim answer has been read.
    sendAll(s,
        "POST /api/v1/cleanup/remove HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port())
            + "\r\nX-Explorer-Token: " + engine.token()
            + "\r\nContent-Type: application/json\r\nConnection: close\r\nExpect: 100-continue\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n");
    const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    // Sized to the interim answer exactly, so the read below cannot swallow bytes of the final
    // one.
    std::string interim(proceed.size(), '\0');
    // Bounds the wait at 60 seconds: if the server keeps waiting for the body, recv fails and the
    // test ends instead of hanging.
    timeval guard { 60, 0 };
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    // MSG_WAITALL gathers the whole interim answer even if it arrives in pieces; a short count
    // means a timeout or an early close.
    ASSERT_EQ(::recv(s, interim.data(), interim.size(), MSG_WAITALL), ssize_t(interim.size()));
    EXPECT_EQ(interim, proceed);
    sendAll(s, body);
    // The interim answer is already consumed, so what remains up to the close is the final answer
    // alone.
    const Reply r = parseAnswer(readToClose(s));
    ::close(s);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errorOf(r), "/nowhere/x fora das pastas de limpeza permitidas");
}

// Methods other than the ones a library knows reach the router too: the POST-only routes answer
// 405, the others serve any method.
TEST(RequestMethods, EveryMethodReachesTheRouter)
{
    Engine engine;
    writeFile(engine.home() / "listed/a.txt", "a");
    const std::string listed = "/api/v1/list?path=" + percentEncode(engine.home() / "listed");
    struct Case {
        const char* method;
        std::string target;
        int status;
        // The TRACE case expects errorOf to give a plain-text body between angle brackets, which
        // tells the router's own 404 from a JSON error.
        std::string answer; // the error text, or the start of the body of a 200
    } cases[] = {
        { "post", "/api/v1/docker/prune", 405, "use POST" },
        { "PROPFIND", "/api/v1/docker/prune", 405, "use POST" },
        { "PROPFIND", "/api/v1/cleanup/remove", 405, "use POST" },
        { "PROPFIND", "/healthz", 200, "{\"status\":\"ok\"}" },
        { "get", listed, 200, "[{\"name\":\"a.txt\"" },
        { "TRACE", "/nothing", 404, "<404 page not found\n>" },
    };
    // Method names are case-sensitive, so "post" is not POST and gets 405 on the prune route,
    // while "get" is served by the list route, which takes any method.
    for (const auto& c : cases) {
        const Reply r = exchange(engine.port(),
            { std::string(c.method) + " " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port())
                + "\r\nX-Explorer-Token: " + engine.token() + "\r\nConnection: close\r\n\r\n" });
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        // A 200 is compared by its first bytes only, because a list entry goes on with values that
        // differ from run to run, such as its path and time.
        EXPECT_EQ(r.status == 200 ? r.body.substr(0, c.answer.size()) : errorOf(r), c.answer)
            << c.method << " " << c.target;
    }
    // The status alone would not show it, but a prune refused with 405 must not have run docker
    // first.
    EXPECT_TRUE(engine.tools().calls("docker").empty());
}
