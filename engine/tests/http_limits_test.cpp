// The server's defences against slow, idle and greedy clients, over real sockets.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "harness.h"

using namespace enginetest;

namespace {

void sendAll(int s, const std::string& data)
{
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::send(s, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Everything the server sends until it closes (or 60 s pass without a byte).
std::string readToClose(int s)
{
    timeval guard { 60, 0 };
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
        out.append(buf, size_t(n));
    return out;
}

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
