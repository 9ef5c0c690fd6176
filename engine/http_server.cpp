/*
 * Accepts connections on one epoll thread, collects bytes until frame() says a request can be
 * answered, then moves the connection to a pooled worker that replies through httplib. A
 * Connection has one holder at a time: the waiting map, a worker, or the returned list. A worker
 * that keeps one alive pushes it onto that list and writes the eventfd, which makes the loop admit
 * it again. The epoll set, the waiting map and the per-peer counts are touched by the loop thread
 * alone, so only the returned list needs a mutex. bindAndListen must succeed before serve.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    int fd = -1;
    std::string peer;
    std::string buffer; // bytes read and not yet served
    Clock::time_point deadline;
    size_t served = 0;
    bool draining = false; // refused: what still arrives is read and dropped until the deadline
};

int millisUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1000));
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // A hang-up or socket error counts as ready, so the caller's next recv or send reports it
        // instead of waiting out the timeout.
        return n > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }
}

void addressOf(const sockaddr_storage& a, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        port = ntohs(in.sin6_port);
    }
    ip = text;
}

// One request's bytes from memory, then (when `more`) the socket under a per-read limit;
// answers go straight to the socket.
class RequestStream final : public httplib::Stream {
public:
    // Keeps a reference to bytes, so the buffer must outlive the stream and stay unchanged while
    // it is used.
    RequestStream(int fd, const std::string& bytes, size_t length, bool more, std::chrono::seconds writeTimeout)
        : _fd(fd)
        , _bytes(bytes)
        , _length(length)
        , _more(more)
        , _writeTimeoutMs(int(std::chrono::milliseconds(writeTimeout).count()))
    {
    }
    bool is_readable() const override { return _at < _length || (_more && waitFor(_fd, POLLIN, kReadMs)); }
    bool is_writable() const override { return waitFor(_fd, POLLOUT, _writeTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override
    {
        // For a request held whole, reading stops at _length even if the buffer goes on, which
        // leaves a following pipelined request untouched.
        if (_at < _length) {
            const size_t n = std::min(size, _length - _at);
            std::memcpy(ptr, _bytes.data() + _at, n);
            _at += n;
            return ssize_t(n);
        }
        // A request held whole ends with 0, end of stream; a socket silent for 5000 ms gives -1,
        // an error.
        if (!_more || !waitFor(_fd, POLLIN, kReadMs))
            return _more ? -1 : 0;
        for (;;) {
            const ssize_t n = ::recv(_fd, ptr, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(_fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n >= 0) {
                // send may take only part: if 600 of 1000 bytes go, the next pass sends 400 from
                // offset 600.
                done += size_t(n);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(_fd, POLLOUT, _writeTimeoutMs))
                    return -1;
            } else if (errno != EINTR) {
                return -1;
            }
        }
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a {};
        socklen_t len = sizeof a;
        if (::getpeername(_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            addressOf(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a {};
        socklen_t len = sizeof a;
        if (::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            addressOf(a, ip, port);
    }
    socket_t socket() const override { return _fd; }

private:
    static constexpr int kReadMs = 5000;
    int _fd;
    const std::string& _bytes;
    size_t _length;
    bool _more;
    int _writeTimeoutMs;
    size_t _at = 0;
};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// What the bytes read so far make of a request.
struct Framing {
    enum Kind { incomplete, complete, tooLarge, invalid } kind = incomplete;
    size_t length = 0; // bytes of the request held in the buffer
    bool more = false; // its body is read from the socket by the worker
};

// Rescans the buffer from its start on each call and keeps no state between reads. For a 37-byte
// header section with Content-Length: 5 the total is 42: 40 bytes buffered is incomplete, 42 is
// complete, and bytes after that belong to the next request.
Framing frame(const std::string& buffer, const ServerLimits& limits)
{
    size_t end = buffer.find("\r\n\r\n");
    size_t headerLength = end == std::string::npos ? end : end + 4;
    // A blank line made of bare line feeds also ends the section, whichever comes first. When no
    // CRLF pair was found, headerLength is npos, the largest value, so the comparison still lets
    // this one win.
    if (const size_t lf = buffer.find("\n\n"); lf != std::string::npos && lf + 2 < headerLength)
        headerLength = lf + 2;
    if (headerLength == std::string::npos)
        return { buffer.size() > limits.maxHeaderBytes ? Framing::tooLarge : Framing::incomplete };
    if (headerLength > limits.maxHeaderBytes)
        return { Framing::tooLarge };
    std::optional<unsigned long long> contentLength;
    bool streamed = false;
    const std::string_view head(buffer.data(), headerLength);
    for (size_t at = head.find('\n') + 1; at < head.size();) {
        const size_t next = std::min(head.find('\n', at), head.size());
        const std::string_view line = head.substr(at, next - at);
        at = next + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        // With Expect the client may hold its body back until it gets an interim answer, so
        // waiting here for the whole body could last until the deadline.
        if (equalsNoCase(name, "Transfer-Encoding") || equalsNoCase(name, "Expect")) {
            streamed = true;
        } else if (equalsNoCase(name, "Content-Length")) {
            // Eighteen digits fit in unsigned long long, so stoull below cannot throw.
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
                return { Framing::invalid };
            const unsigned long long n = std::stoull(std::string(value));
            // Repeated headers pass if their values agree: 5 and 5 is accepted, 5 and 6 is
            // invalid.
            if (contentLength && *contentLength != n)
                return { Framing::invalid };
            contentLength = n;
        }
    }
    if (streamed || (contentLength && *contentLength > limits.maxBodyBytes))
        return { Framing::complete, headerLength, true };
    const size_t total = headerLength + size_t(contentLength.value_or(0));
    if (buffer.size() < total)
        return { Framing::incomplete };
    return { Framing::complete, total, false };
}

std::string refusal(int status, const char* reason, std::string_view message)
{
    std::string body = "{\"error\":";
    appendJSONString(body, message);
    body += "}\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

} // namespace

// State of the running server. Its methods run on the loop thread except work, which runs on the
// pool and, of the loop's state, changes only the returned list and wakeFd.
struct HttpServer::Loop {
    HttpServer& server;
    const ServerLimits& limits;
    int epollFd = -1;
    int wakeFd = -1;
    bool acceptPaused = false;
    Clock::time_point acceptResume;
    std::unordered_map<int, Connection> waiting;
    std::unordered_map<std::string, size_t> perPeer;
    std::mutex returnedMutex;
    std::vector<Connection> returned; // back from a worker, kept alive
    httplib::ThreadPool pool;

    Loop(HttpServer& s)
        : server(s)
        , limits(s._limits)
        , pool(s._limits.workers)
    {
    }

    bool start()
    {
        epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        return epollFd >= 0 && wakeFd >= 0 && watch(server._listenFd) && watch(wakeFd);
    }

    bool watch(int fd)
    {
        epoll_event e {};
        e.events = EPOLLIN;
        e.data.fd = fd;
        return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &e) == 0;
    }

    void forget(int fd, bool close)
    {
        const auto it = waiting.find(fd);
        if (it == waiting.end())
            return;
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        // refuse already gave back a draining connection's place in the count; taking it off twice
        // would corrupt the peer's total.
        if (!it->second.draining) {
            if (auto p = perPeer.find(it->second.peer); p != perPeer.end() && --p->second == 0)
                perPeer.erase(p);
        }
        if (close)
            ::close(fd);
        waiting.erase(it);
    }

    // The waiting connection (of `peer`, or any) whose deadline comes first.
    int oldest(const std::string* peer) const
    {
        int found = -1;
        Clock::time_point first = Clock::time_point::max();
        for (const auto& [fd, c] : waiting) {
            if (!c.draining && (!peer || c.peer == *peer) && c.deadline < first) {
                first = c.deadline;
                found = fd;
            }
        }
        return found;
    }

    // Entry point for new connections and for those coming back from a worker. With a limit of
    // 256, a newcomer that finds 256 waiting closes the oldest, leaving 255, and its own entry
    // makes 256 again.
    void admit(Connection c)
    {
        if (perPeer[c.peer] >= limits.maxWaitingPerPeer) {
            if (const int fd = oldest(&c.peer); fd >= 0)
                forget(fd, true);
        }
        // Checked before epoll is asked, because a returned connection may already hold its next
        // request in the buffer, and the socket would then report nothing.
        const Framing f = frame(c.buffer, limits);
        if (f.kind == Framing::complete) {
            dispatch(std::move(c), f);
            return;
        }
        const int fd = c.fd;
        if (!watch(fd)) {
            ::close(fd);
            return;
        }
        ++perPeer[c.peer];
        waiting.emplace(fd, std::move(c));
    }

    void acceptAll()
    {
        for (;;) {
            sockaddr_storage a {};
            socklen_t len = sizeof a;
            const int fd
                = ::accept4(server._listenFd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Descriptors or memory have run out: closing the waiting connection with the
                // earliest deadline frees some, and the accept is tried again.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (const int victim = oldest(nullptr); victim >= 0) {
                        forget(victim, true);
                        continue;
                    }
                    // Everything is being served: stop accepting for a moment.
                    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, server._listenFd, nullptr);
                    // The listener is off epoll because clients still queued on it would end every
                    // wait at once; expire puts it back after about 50 ms.
                    acceptPaused = true;
                    acceptResume = Clock::now() + std::chrono::milliseconds(50);
                }
                return;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Connection c;
            c.fd = fd;
            int port = 0;
            // Only the address becomes the peer key, so connections from different ports of one
            // host share a count.
            addressOf(a, c.peer, port);
            c.deadline = Clock::now() + limits.headerDeadline;
            admit(std::move(c));
        }
    }

    // Sends the answer, shuts the sending side and leaves the socket in epoll and in waiting.
    // Closing with unread input could make TCP reset the connection and lose the answer before the
    // client reads it, so the rest is drained first.
    void refuse(Connection& c, int status, const char* reason, std::string_view message)
    {
        const std::string answer = refusal(status, reason, message);
        [[maybe_unused]] const ssize_t sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(c.fd, SHUT_WR);
        if (auto p = perPeer.find(c.peer); p != perPeer.end() && --p->second == 0)
            perPeer.erase(p);
        c.draining = true;
        c.buffer = std::string();
        c.deadline = Clock::now() + std::chrono::seconds(2);
    }

    void readFrom(int fd)
    {
        // An earlier event of the same batch may have closed this descriptor, for example when
        // acceptAll needed one.
        const auto it = waiting.find(fd);
        if (it == waiting.end())
            return;
        Connection& c = it->second;
        char chunk[16384];
        // A few chunks per turn, so one fast sender cannot keep the loop from the others (the
        // socket stays readable and comes back on the next turn).
        for (int turn = 0; turn < 8; ++turn) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                forget(fd, true);
                return;
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return; // nothing more for now
            }
            if (c.draining)
                continue;
            // The deadline is not moved as bytes arrive, so a request trickling in is still cut
            // off at the time set before it was admitted.
            c.buffer.append(chunk, size_t(n));
            const Framing f = frame(c.buffer, limits);
            if (f.kind == Framing::tooLarge) {
                refuse(c, 431, "Request Header Fields Too Large", "cabeçalhos grandes demais");
            } else if (f.kind == Framing::invalid) {
                refuse(c, 400, "Bad Request", "requisição inválida");
            } else if (f.kind == Framing::complete) {
                // The connection leaves epoll and the map before a worker gets it; otherwise the
                // loop could read from or close a socket being answered. Its peer is taken from
                // ready, since c has been moved from, and erase ends c's life, hence the return.
                Connection ready = std::move(c);
                c.fd = -1;
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
                if (auto p = perPeer.find(ready.peer); p != perPeer.end() && --p->second == 0)
                    perPeer.erase(p);
                waiting.erase(it);
                dispatch(std::move(ready), f);
                return;
            }
        }
    }

    // Until work finishes, the connection has no deadline and no place in its peer's count. The
    // shared pointer lets the copyable task carry it without copying the buffer.
    void dispatch(Connection c, const Framing& f)
    {
        auto held = std::make_shared<Connection>(std::move(c));
        pool.enqueue([this, held, f] { work(*held, f); });
    }

    // On a worker: answer one request, then hand a kept-alive connection back to the loop.
    void work(Connection& c, const Framing& f)
    {
        // The increment comes before the comparison: with a limit of 100, the hundredth request is
        // the last. A body read from the socket also ends the connection.
        const bool last = f.more || ++c.served >= limits.maxRequestsPerConnection;
        bool closed = false;
        bool ok = false;
        {
            RequestStream stream(c.fd, c.buffer, f.length, f.more, limits.writeTimeout);
            ok = server.answer(stream, last, closed);
        }
        if (!ok || closed || last) {
            ::close(c.fd);
            return;
        }
        // Keeps pipelined bytes: 100 buffered with a 42-byte request leaves 58 for admit to
        // examine.
        c.buffer.erase(0, f.length);
        c.deadline = Clock::now() + limits.headerDeadline;
        {
            const std::lock_guard lock(returnedMutex);
            returned.push_back(std::move(c));
        }
        // Written after the push, so the loop finds the connection when it wakes. The eventfd adds
        // the numbers up, so several workers may cause a single wake-up.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wakeFd, &one, sizeof one);
    }

    void takeReturned()
    {
        uint64_t count = 0;
        // Resets the counter before the list is taken. In the other order a connection pushed
        // between the two steps would lose its wake-up; this way the worst case is a wake-up with
        // an empty list.
        [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof count);
        std::vector<Connection> back;
        {
            const std::lock_guard lock(returnedMutex);
            back.swap(returned);
        }
        for (Connection& c : back)
            admit(std::move(c));
    }

    // Closes what missed its deadline; the time to the next one.
    int expire()
    {
        const Clock::time_point now = Clock::now();
        // Gathered first, because forget erases from the map being walked.
        std::vector<int> late;
        Clock::time_point next = now + std::chrono::seconds(1);
        for (const auto& [fd, c] : waiting) {
            if (c.deadline <= now)
                late.push_back(fd);
            else
                next = std::min(next, c.deadline);
        }
        for (const int fd : late)
            forget(fd, true);
        if (acceptPaused) {
            if (acceptResume <= now) {
                // If the listener cannot be added again, accepting stays paused and is retried 50
                // ms later.
                acceptPaused = !watch(server._listenFd);
                acceptResume = now + std::chrono::milliseconds(50);
            }
            next = std::min(next, acceptResume);
        }
        return millisUntil(next);
    }

    // Expiry runs before each wait and sets its length, so deadlines are kept even with no
    // traffic. Interrupted waits start over; another epoll failure ends the loop with false.
    bool run()
    {
        if (!start())
            return false;
        epoll_event events[64];
        for (;;) {
            const int timeout = expire();
            const int n = ::epoll_wait(epollFd, events, 64, timeout);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == server._listenFd)
                    acceptAll();
                else if (fd == wakeFd)
                    takeReturned();
                else
                    readFrom(fd);
            }
        }
    }
};

HttpServer::HttpServer(ServerLimits limits)
    : _limits(limits)
{
}

HttpServer::~HttpServer()
{
    if (_listenFd >= 0)
        ::close(_listenFd);
}

int HttpServer::bindAndListen(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric addresses only, so no name lookup takes place and a name such as localhost fails.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
    // Non-blocking because acceptAll accepts until EAGAIN; a blocking listener would stop the loop
    // there.
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second process share a port already taken.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 512) != 0) {
        // close may overwrite errno, and the caller needs the reason for the bind or listen
        // failure.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    sockaddr_storage a {};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    std::string ip;
    int bound = 0;
    addressOf(a, ip, bound);
    _listenFd = fd;
    return bound;
}

bool HttpServer::answer(httplib::Stream& stream, bool last, bool& closed)
{
    return process_request(stream, last, closed, [](httplib::Request&) {});
}

bool HttpServer::serve()
{
    if (_listenFd < 0)
        return false;
    auto* loop = new Loop(*this); // never freed: its workers live as long as the process
    return loop->run();
}

} // namespace engine
