#pragma once
// The engine's HTTP server: one event loop reads every request whole (header section within
// a deadline and a size bound, then the body, of a known length or chunked, within a
// deadline and a size bound of its own) and only complete requests reach the worker
// threads, which answer through httplib. Before any body byte is read, a gate sees the
// header section and may refuse the request or have its body dropped as it arrives. Slow or
// idle clients therefore cost a socket, never a worker.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <httplib.h>

#include "request_framing.h"

namespace engine {

struct ServerLimits {
    // From a connection's opening, or the end of its previous request, to the header
    // section's end; a connection that misses it is closed.
    std::chrono::milliseconds headerDeadline { 5000 };
    // From the header section's end to the body's end; missed → 408.
    std::chrono::milliseconds bodyDeadline { 5000 };
    size_t maxHeaderBytes = 64 * 1024; // larger → 431
    FramingLimits framing; // request line → 414, one field line → 431
    // Connections of one peer address still waiting for their request; a new one beyond
    // this closes that peer's oldest.
    size_t maxWaitingPerPeer = 256;
    size_t workers = 64;
    size_t maxBodyBytes = 1 << 20; // a body the route reads; larger → 413
    size_t maxDroppedBodyBytes = 4 << 20; // a body no one reads, dropped as it arrives; larger → 413
    size_t maxRequestsPerConnection = 100;
    std::chrono::seconds writeTimeout { 3600 };
};

// What happens to a request whose header section has arrived, decided before its body.
struct Admission {
    std::optional<Refusal> refusal; // answered at once; the connection then closes
    bool keepBody = true; // false: the body is read and dropped, the handler sees none
};
// Sees the method, target, path and header fields of each request, on the loop's thread.
using Gate = std::function<Admission(const httplib::Request& head)>;

class HttpServer : public httplib::Server {
public:
    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer() override;

    void setGate(Gate gate) { _gate = std::move(gate); }
    // Answers every request that passes the gate, whatever its method.
    void setHandler(Handler handler);

    // Binds and listens on host:port (port 0: any free one). The port, or -1 with errno set.
    int bindAndListen(const std::string& host, int port);
    // Serves until stop(); false when the loop could not start.
    bool serve();
    // Makes serve() return once the requests being answered are done; from any thread.
    void stop();

private:
    struct Loop;
    struct ReadRequest;
    // Answers one request read whole, whose normalized header section `stream` holds.
    bool answer(httplib::Stream& stream, bool last, bool& closed, ReadRequest& request);
    ServerLimits _limits;
    Gate _gate;
    int _listenFd = -1;
    int _wakeFd = -1; // wakes the loop: a worker handed a connection back, or stop()
    std::atomic<bool> _stopping { false };
};

} // namespace engine
