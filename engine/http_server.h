#pragma once
// The engine's HTTP server: one event loop reads every request whole (header section within
// a deadline and a size bound, then a short body) and only complete requests reach the
// worker threads, which parse, route and answer through httplib. Slow or idle clients
// therefore cost a socket, never a worker.

#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace engine {

struct ServerLimits {
    // From a connection's opening, or the end of its previous request, to the header
    // section's end.
    std::chrono::milliseconds headerDeadline { 5000 };
    size_t maxHeaderBytes = 64 * 1024; // larger → 431
    // Connections of one peer address still waiting for their header section; a new one
    // beyond this closes that peer's oldest.
    size_t maxWaitingPerPeer = 256;
    size_t workers = 64;
    size_t maxBodyBytes = 1 << 20; // read by the loop; a longer or chunked body by the worker
    size_t maxRequestsPerConnection = 100;
    std::chrono::seconds writeTimeout { 3600 };
};

class HttpServer : public httplib::Server {
public:
    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer() override;

    // Binds and listens on host:port (port 0: any free one). The port, or -1 with errno set.
    int bindAndListen(const std::string& host, int port);
    // Serves until the process ends; false when the loop could not start.
    bool serve();

private:
    struct Loop;
    // Parses, routes and answers one request read from `stream`.
    bool answer(httplib::Stream& stream, bool last, bool& closed);
    ServerLimits _limits;
    int _listenFd = -1;
};

} // namespace engine
