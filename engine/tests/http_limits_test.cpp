// The server's defences against slow, idle and greedy clients, over real sockets.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "harness.h"

using namespace enginetest;

namespace {

std::string request(int port, const std::string& headers)
{
    return "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers
        + "Connection: close\r\n\r\n";
}

long kib(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

} // namespace

// 100 idle connections and 100 that send a header byte now and then hold no worker: an
// honest client with a one-second budget is answered meanwhile, several times over.
TEST(ServerLimits, SlowAndIdleConnectionsDoNotDelayAnHonestClient)
{
    Engine engine;
    std::vector<int> idle, slow;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(connectTo(engine.port()));
        slow.push_back(connectTo(engine.port()));
        sendAll(slow.back(), "GET /api/v1/list HTTP/1.1\r\n");
    }
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (int s : slow)
                sendAll(s, "X");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    for (int i = 0; i < 5; ++i) {
        httplib::Client honest("127.0.0.1", engine.port());
        honest.set_connection_timeout(1);
        honest.set_read_timeout(1);
        const auto r = honest.Get("/healthz");
        ASSERT_TRUE(r) << "honest request " << i << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
    done = true;
    trickle.join();
    for (int s : idle)
        ::close(s);
    for (int s : slow)
        ::close(s);
}

// Beyond 256 connections of one peer still waiting for their headers, the oldest is closed.
TEST(ServerLimits, APeersWaitingConnectionsAreBounded)
{
    Engine engine;
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i)
        idle.push_back(connectTo(engine.port()));
    EXPECT_EQ(engine.get("/healthz").status, 200);
    // The oldest was closed to make room, the newest still waits and is answered.
    sendAll(idle.front(), request(engine.port(), ""));
    EXPECT_EQ(readToClose(idle.front()).find("HTTP/1.1 200 "), std::string::npos);
    sendAll(idle.back(), request(engine.port(), ""));
    EXPECT_EQ(readToClose(idle.back()).rfind("HTTP/1.1 200 ", 0), 0u);
    for (int s : idle)
        ::close(s);
}

// The header section as a whole has a deadline: a byte every 200 ms does not keep it open.
TEST(ServerLimits, HeadersTricklingInAreCutOffAtTheirDeadline)
{
    Engine engine;
    const int s = connectTo(engine.port());
    ASSERT_GE(s, 0);
    sendAll(s, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port()) + "\r\n");
    bool closed = false;
    for (int i = 0; i < 150 && !closed; ++i) { // 30 s of trickling at most
        if (::send(s, "X", 1, MSG_NOSIGNAL) != 1)
            break;
        pollfd p { s, POLLIN, 0 };
        if (::poll(&p, 1, 200) > 0) {
            char c;
            closed = ::recv(s, &c, 1, 0) <= 0;
        }
    }
    EXPECT_TRUE(closed) << "the connection was still open after 30 s of trickled headers";
    ::close(s);
}

TEST(ServerLimits, HeaderSectionsOver64KiBAre431AndSmallerOnesServed)
{
    Engine engine;
    const auto pad = [](size_t bytes) {
        std::string lines;
        for (size_t i = 0; lines.size() < bytes; ++i)
            lines += "X-Pad-" + std::to_string(i) + ": " + std::string(90, 'a') + "\r\n";
        return lines;
    };
    const int big = connectTo(engine.port());
    sendAll(big, request(engine.port(), pad(70 * 1024)));
    const std::string refused = readToClose(big);
    ::close(big);
    EXPECT_EQ(refused.rfind("HTTP/1.1 431 ", 0), 0u) << refused.substr(0, 200);
    EXPECT_NE(refused.find("\r\n\r\n{\"error\":"), std::string::npos) << refused;

    const int fair = connectTo(engine.port());
    sendAll(fair, request(engine.port(), pad(60 * 1024)));
    const std::string served = readToClose(fair);
    ::close(fair);
    EXPECT_EQ(served.rfind("HTTP/1.1 200 ", 0), 0u) << served.substr(0, 200);
}

// Four clients each pushing 100 MB of header lines: the engine's peak memory stays small.
TEST(ServerLimits, EndlessHeadersKeepTheMemoryBounded)
{
    Engine engine;
    const long before = kib(engine.pid(), "VmRSS");
    ASSERT_GT(before, 0);
    std::vector<std::thread> pushers;
    for (int i = 0; i < 4; ++i) {
        pushers.emplace_back([&] {
            const int s = connectTo(engine.port());
            sendAll(s, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port()) + "\r\n");
            std::string line;
            for (int k = 0; k < 1000; ++k)
                line += "X-Pad: " + std::string(90, 'b') + "\r\n";
            for (size_t sent = 0; sent < 100u * 1000 * 1000; sent += line.size()) {
                if (::send(s, line.data(), line.size(), MSG_NOSIGNAL) <= 0)
                    break; // refused and closed
            }
            ::close(s);
        });
    }
    for (auto& t : pushers)
        t.join();
    EXPECT_EQ(engine.get("/healthz").status, 200);
    const long peak = kib(engine.pid(), "VmHWM");
    EXPECT_LT(peak, before + 32 * 1024) << "peak " << peak << " KiB, at start " << before << " KiB";
}

TEST(ServerLimits, TwoHostHeadersAreRefused)
{
    Engine engine;
    const std::string port = std::to_string(engine.port());
    const int s = connectTo(engine.port());
    sendAll(s,
        "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: evil.example:" + port
            + "\r\nConnection: close\r\n\r\n");
    const std::string answer = readToClose(s);
    ::close(s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 403 ", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("{\"error\":\"host não permitido\"}"), std::string::npos) << answer;
}

// Requests on one kept-alive connection, the second sent right behind the first.
TEST(ServerLimits, KeptAliveAndPipelinedRequestsAreAllAnswered)
{
    Engine engine;
    const std::string one = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine.port()) + "\r\n\r\n";
    const int s = connectTo(engine.port());
    sendAll(s, one + one);
    sendAll(s, request(engine.port(), ""));
    const std::string answers = readToClose(s);
    ::close(s);
    size_t count = 0;
    for (size_t at = answers.find("HTTP/1.1 200 "); at != std::string::npos; at = answers.find("HTTP/1.1 200 ", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << answers;
}

namespace {

// A cleanup removal whose body the handler refuses with this text once it has read it whole.
const std::string kRemoval = R"({"path":"/nowhere/x","permanent":false})";
const std::string kRemovalRefused = "/nowhere/x fora das pastas de limpeza permitidas";

std::string removalHead(int port, const std::string& token, const std::string& framing)
{
    return "POST /api/v1/cleanup/remove HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"
        + (token.empty() ? "" : "X-Explorer-Token: " + token + "\r\n")
        + "Content-Type: application/json\r\nConnection: close\r\n" + framing + "\r\n";
}

bool answered(int s)
{
    pollfd p { s, POLLIN, 0 };
    return ::poll(&p, 1, 0) != 0;
}

} // namespace

// 100 clients each sending a chunked body that stops after its first byte, half of them
// without the token: those are refused before any body byte is read, the others wait in the
// reader (their deadlines an hour away here) and hold no worker, so an honest client is
// answered while they still hang. Their bodies, finished at last, reach the handler whole.
TEST(ServerLimits, SlowUploadersDoNotDelayAnHonestClient)
{
    engine::ServerLimits limits;
    limits.headerDeadline = std::chrono::hours(1);
    limits.bodyDeadline = std::chrono::hours(1);
    LocalServer server(limits);
    std::vector<int> withToken, withoutToken;
    for (int i = 0; i < 100; ++i) {
        const bool token = i % 2 == 0;
        const int s = connectTo(server.port());
        ASSERT_GE(s, 0);
        sendAll(s,
            removalHead(server.port(), token ? server.token() : "", "Transfer-Encoding: chunked\r\n") + "1\r\n{\r\n");
        (token ? withToken : withoutToken).push_back(s);
    }

    TempDir dir;
    writeFile(dir / "a.txt", "a");
    httplib::Client honest("127.0.0.1", server.port());
    honest.set_read_timeout(60);
    const auto health = honest.Get("/healthz");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    const auto list = honest.Get(("/api/v1/list?path=" + percentEncode(dir.path())).c_str(),
        httplib::Headers { { "X-Explorer-Token", server.token() } });
    ASSERT_TRUE(list) << httplib::to_string(list.error());
    EXPECT_EQ(list->status, 200);
    EXPECT_NE(list->body.find("a.txt"), std::string::npos) << list->body;

    for (const int s : withToken)
        EXPECT_FALSE(answered(s)) << "an uploader with the token was answered before its body ended";
    for (const int s : withoutToken) {
        const Reply r = parseAnswer(readToClose(s));
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(errorOf(r), "token inválido");
        ::close(s);
    }
    const std::string rest = kRemoval.substr(1);
    for (const int s : withToken) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", rest.size());
        sendAll(s, std::string(size) + rest + "\r\n0\r\n\r\n");
        const Reply r = parseAnswer(readToClose(s));
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(errorOf(r), kRemovalRefused);
        ::close(s);
    }
}

// A body's deadline is its own, counted from the header section's end: a body still arriving
// after the header deadline is read, one that stops is answered 408.
TEST(ServerLimits, BodiesHaveADeadlineOfTheirOwn)
{
    const std::string head = "Content-Length: " + std::to_string(kRemoval.size()) + "\r\n";
    {
        engine::ServerLimits limits;
        limits.headerDeadline = std::chrono::milliseconds(200);
        limits.bodyDeadline = std::chrono::hours(1);
        LocalServer server(limits);
        const int s = connectTo(server.port());
        sendAll(s, removalHead(server.port(), server.token(), head) + kRemoval.substr(0, 10));
        // A connection opened later is closed at its header deadline: the first one's has passed.
        const int idle = connectTo(server.port());
        EXPECT_EQ(readToClose(idle), "");
        ::close(idle);
        sendAll(s, kRemoval.substr(10));
        const Reply r = parseAnswer(readToClose(s));
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(errorOf(r), kRemovalRefused);
        ::close(s);
    }
    {
        engine::ServerLimits limits;
        limits.headerDeadline = std::chrono::hours(1);
        limits.bodyDeadline = std::chrono::milliseconds(200);
        LocalServer server(limits);
        const Reply r
            = exchange(server.port(), { removalHead(server.port(), server.token(), head) + kRemoval.substr(0, 10) });
        EXPECT_EQ(r.status, 408);
        EXPECT_EQ(errorOf(r), "o corpo da requisição não chegou a tempo");
    }
}
