/*
 * Runs an HTTP/1.1 server in which one epoll loop accepts connections and reads whole requests,
 * and a thread pool answers them through httplib. A connection waits in the loop's map until its
 * header section and body have arrived within their limits, then moves to a worker; if kept alive,
 * it comes back through a mutex-guarded list and an eventfd wake. Slow clients therefore hold a
 * descriptor and a buffer but no worker. Requests that break a limit, or that the gate turns down,
 * are answered by the loop itself and drained for a moment. bindAndListen must succeed before
 * serve, which blocks until stop.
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

// A request read whole by the loop, for a worker.
struct HttpServer::ReadRequest {
    std::string head; // the header section as httplib reads it
    // The method is the client's own, while the head above carries a substituted GET. The path is
    // already decoded; the query is still raw text.
    std::string method, path, query, body;
};

using Clock = std::chrono::steady_clock;

namespace detail {

// Held in one place at a time: the loop's map, a worker, or the list of returned connections.
// There is no closing destructor, so whoever drops a connection must close fd.
struct Connection {
    int fd = -1;
    std::string peer;
    std::string buffer; // bytes read and not yet taken
    Clock::time_point deadline;
    size_t served = 0;
    // Goes head, body, then head again for the next request. A refusal moves it to draining, which
    // it does not leave until it is closed.
    enum class Phase { head, body, draining } phase = Phase::head;
    size_t scanned = 0; // where the search for the header section's end resumes
    // While the body arrives:
    std::optional<RequestHead> head;
    std::string path, query;
    std::optional<BodyReader> body;
};

} // namespace detail

using detail::Connection;

namespace {

// Clamped to 0..1000 for epoll_wait: a deadline 2.5 s away gives 1000, one already past gives 0
// and never a negative number, which would mean waiting without end.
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
        // A hang-up or error counts as ready too, so the caller's next send reports the failure
        // instead of waiting out the timeout. A timeout gives false.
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
    // Stays empty for a family other than IPv4 and IPv6, and port is then left as the caller set
    // it.
    ip = text;
}

// A request's header section from memory (its body is already read); answers go straight to
// the socket.
class RequestStream final : public httplib::Stream {
public:
    // head is kept by reference, so it must outlive the stream; work() holds the request for the
    // whole answer.
    RequestStream(int fd, const std::string& head, std::chrono::seconds writeTimeout)
        : _fd(fd)
        , _head(head)
        , _writeTimeoutMs(int(std::chrono::milliseconds(writeTimeout).count()))
    {
    }
    // Only the stored head counts, not bytes waiting on the socket, so httplib cannot consume the
    // start of the client's next request.
    bool is_readable() const override { return _at < _head.size(); }
    bool is_writable() const override { return waitFor(_fd, POLLOUT, _writeTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, _head.size() - _at);
        std::memcpy(ptr, _head.data() + _at, n);
        _at += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        // The socket is non-blocking, so send may take only part: of 100000 bytes it might take
        // 60000, and the loop goes on with the other 40000. The timeout bounds each wait for room,
        // not the whole answer. MSG_NOSIGNAL turns a vanished client into an error rather than a
        // SIGPIPE that would end the process.
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(_fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n >= 0) {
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
    int _fd;
    const std::string& _head;
    int _writeTimeoutMs;
    size_t _at = 0;
};

const char* reasonOf(int status)
{
    switch (status) {
    case 403:
        return "Forbidden";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    // Covers 400 and any status without a case above, so a refusal with a new status needs its own
    // case to get a fitting reason.
    default:
        return "Bad Request";
    }
}

std::string refusal(const Refusal& r)
{
    std::string body = "{\"error\":";
    appendJSONString(body, r.message);
    body += "}\n";
    // The body is finished before this point because Content-Length takes its size, final newline
    // included.
    return "HTTP/1.1 " + std::to_string(r.status) + " " + reasonOf(r.status)
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

} // namespace

// Runs on the thread that calls serve(). The waiting map, the peer counts and the accept pause
// belong to that thread alone; workers share only the returned list, under its mutex, and the wake
// descriptor.
struct HttpServer::Loop {
    HttpServer& server;
    const ServerLimits& limits;
    int epollFd = -1;
    const int wakeFd;
    bool acceptPaused = false;
    Clock::time_point acceptResume;
    // Keyed by descriptor and matched by an epoll registration. Draining connections are here too;
    // one being answered by a worker is not.
    std::unordered_map<int, Connection> waiting;
    std::unordered_map<std::string, size_t> perPeer; // waiting connections not yet refused
    std::mutex returnedMutex;
    std::vector<Connection> returned; // back from a worker, kept alive
    httplib::ThreadPool pool;

    Loop(HttpServer& s)
        : server(s)
        , limits(s._limits)
        , wakeFd(s._wakeFd)
        , pool(s._limits.workers)
    {
    }

    ~Loop()
    {
        // Must come before the closing below: a worker still running may add its connection to the
        // returned list, which is then closed with the rest.
        pool.shutdown(); // the requests being answered end first
        for (const auto& [fd, c] : waiting)
            ::close(fd);
        for (const Connection& c : returned)
            ::close(c.fd);
        if (epollFd >= 0)
            ::close(epollFd);
    }

    bool start()
    {
        epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        return epollFd >= 0 && wakeFd >= 0 && watch(server._listenFd) && watch(wakeFd);
    }

    bool watch(int fd)
    {
        epoll_event e {};
        // Level-triggered: a descriptor with data left unread is reported again on the next turn,
        // which the bounded reading in readFrom relies on.
        e.events = EPOLLIN;
        e.data.fd = fd;
        return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &e) == 0;
    }

    void leavePeer(const Connection& c)
    {
        // Entries that reach zero are erased, so the map does not grow with each address ever
        // seen.
        if (auto p = perPeer.find(c.peer); p != perPeer.end() && --p->second == 0)
            perPeer.erase(p);
    }

    void forget(int fd, bool close)
    {
        const auto it = waiting.find(fd);
        if (it == waiting.end())
            return;
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        // A draining connection already left its peer's count in refuse(); taking it off again
        // would make the count too low.
        if (it->second.phase != Connection::Phase::draining)
            leavePeer(it->second);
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
            if (c.phase != Connection::Phase::draining && (!peer || c.peer == *peer) && c.deadline < first) {
                first = c.deadline;
                found = fd;
            }
        }
        return found;
    }

    // A new connection, or one back from a worker with what it has sent since.
    void admit(Connection c)
    {
        // At the limit, the peer's connection with the earliest deadline makes room: with a limit
        // of 2 and 2 waiting, a third closes one and the count ends at 2 again. Connections being
        // answered are not counted, so one coming back from a worker can displace another in the
        // same way.
        if (const auto p = perPeer.find(c.peer); p != perPeer.end() && p->second >= limits.maxWaitingPerPeer) {
            if (const int fd = oldest(&c.peer); fd >= 0)
                forget(fd, true);
        }
        const int fd = c.fd;
        if (!watch(fd)) {
            ::close(fd);
            return;
        }
        // Counted before progress(), which may take it off again by refusing or handing over the
        // request. Calling progress() at once matters for a returned connection: its buffer may
        // already hold the next request, and epoll reports only bytes still in the socket.
        ++perPeer[c.peer];
        progress(waiting.emplace(fd, std::move(c)).first);
    }

    void acceptAll()
    {
        for (;;) {
            sockaddr_storage a {};
            socklen_t len = sizeof a;
            const int fd
                = ::accept4(server._listenFd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // The client gave up before being accepted, or a signal came in; neither says
                // anything about the next connection in the queue.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Closing a waiting connection frees a descriptor or memory, and the accept is
                    // then tried again.
                    if (const int victim = oldest(nullptr); victim >= 0) {
                        forget(victim, true);
                        continue;
                    }
                    // Everything is being served: stop accepting for a moment.
                    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, server._listenFd, nullptr);
                    // The pending connection would keep the listening socket readable and make the
                    // loop spin, so it leaves epoll for 50 ms; expire() puts it back.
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
            addressOf(a, c.peer, port);
            // Runs from the accept and is not extended by arriving bytes, so sending a header
            // section one byte at a time gains no time.
            c.deadline = Clock::now() + limits.headerDeadline;
            admit(std::move(c));
        }
    }

    // Answers at once and closes: what still arrives is read and dropped for a moment, so the
    // answer is not lost to a reset while the client is still sending.
    void refuse(Connection& c, const Refusal& r)
    {
        const std::string answer = refusal(r);
        // A single attempt that never blocks the loop; whatever the socket does not take is
        // dropped.
        [[maybe_unused]] const ssize_t sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(c.fd, SHUT_WR);
        leavePeer(c);
        c.phase = Connection::Phase::draining;
        // Assigning a new string releases the memory, which clear() would keep for the whole
        // drain.
        c.buffer = std::string();
        c.head.reset();
        c.body.reset();
        // Until then readFrom() discards what arrives; expire() closes the connection after these
        // 2 s unless the client closes first.
        c.deadline = Clock::now() + std::chrono::seconds(2);
    }

    // waiting needs more bytes, ready means the request was filled in, and refused means the
    // connection is draining but still in the map.
    enum class Progress { waiting, ready, refused };

    // Takes what the buffer holds of the connection's current request.
    Progress advance(Connection& c, ReadRequest& ready)
    {
        if (c.phase == Connection::Phase::draining)
            return Progress::refused;
        // readHead() returns false both for an incomplete head and for a refused one; the phase
        // tells them apart. When it succeeds, the code below feeds the body at once, since its
        // bytes may have come in the same read.
        if (c.phase == Connection::Phase::head && !readHead(c))
            return c.phase == Connection::Phase::draining ? Progress::refused : Progress::waiting;
        size_t used = 0;
        const BodyReader::Step step = c.body->feed(c.buffer, used);
        // Only what the body took is removed. If 20 of 30 buffered bytes belonged to it, the other
        // 10 stay as the start of the next request.
        c.buffer.erase(0, used);
        switch (step) {
        case BodyReader::Step::more:
            return Progress::waiting;
        case BodyReader::Step::tooLarge:
            refuse(c, { 413, "corpo grande demais" });
            return Progress::refused;
        case BodyReader::Step::invalid:
            refuse(c, { 400, "requisição inválida" });
            return Progress::refused;
        case BodyReader::Step::done:
            break;
        }
        // httplib reads only the methods it knows; the real one is set back before routing.
        ready.head = normalizedHead(*c.head, "GET");
        // Moved out only after the head text above was built from the same object, and before both
        // objects are reset.
        ready.method = std::move(c.head->method);
        ready.path = std::move(c.path);
        ready.query = std::move(c.query);
        ready.body = std::move(c.body->body());
        c.head.reset();
        c.body.reset();
        c.phase = Connection::Phase::head;
        return Progress::ready;
    }

    // The header section, once it is all there: parsed, put to the gate, and the body's
    // reading set up. False while it is incomplete or when it was refused.
    bool readHead(Connection& c)
    {
        // A buffer holding nothing but line breaks finds no other character, and the min() then
        // empties it.
        if (c.scanned == 0) // empty lines before a request line are ignored
            c.buffer.erase(0, std::min(c.buffer.find_first_not_of("\r\n"), c.buffer.size()));
        const size_t end = headerSectionEnd(c.buffer, c.scanned);
        if (end == std::string::npos) {
            // Tested while the section is still incomplete, so a client that never ends it cannot
            // grow the buffer up to the deadline. The request line comes first to get its more
            // precise status.
            if (requestLineTooLong(c.buffer, limits.framing))
                refuse(c, { 414, "endereço grande demais" });
            else if (c.buffer.size() > limits.maxHeaderBytes)
                refuse(c, { 431, "cabeçalhos grandes demais" });
            return false;
        }
        // Only the header section is measured here, since the buffer may also hold body bytes.
        // With a limit of 8000, a buffer of 10000 whose section ends at 300 passes, and one ending
        // at 9000 is refused.
        if (end > limits.maxHeaderBytes) {
            refuse(c, { 431, "cabeçalhos grandes demais" });
            return false;
        }
        HeadResult parsed = parseHead(std::string_view(c.buffer).substr(0, end), limits.framing);
        if (!parsed.head) {
            refuse(c, parsed.refusal);
            return false;
        }
        RequestHead& head = *parsed.head;
        // For "/a?b=c" the path is "/a" and the query "b=c". Splitting before decoding keeps an
        // encoded %3F inside the path, and a plus sign in the path stays a plus sign.
        const size_t question = head.target.find('?');
        c.path = httplib::detail::decode_url(head.target.substr(0, question), false);
        c.query = question == std::string::npos ? std::string() : head.target.substr(question + 1);
        Admission admission;
        // The gate decides from the method, target, decoded path and headers, before the body is
        // accepted. Without a gate the default Admission applies.
        if (server._gate) {
            httplib::Request request;
            request.method = head.method;
            request.target = head.target;
            request.path = c.path;
            request.headers = head.headers;
            admission = server._gate(request);
        }
        if (admission.refusal) {
            refuse(c, *admission.refusal);
            return false;
        }
        const size_t limit = admission.keepBody ? limits.maxBodyBytes : limits.maxDroppedBodyBytes;
        // A declared length is refused before its body is read. For a body without one, the reader
        // gets the same limit and reports tooLarge as the bytes come in.
        if (head.body == RequestHead::Body::length && head.contentLength > limit) {
            refuse(c, { 413, "corpo grande demais" });
            return false;
        }
        c.buffer.erase(0, end);
        c.scanned = 0;
        // Sent only after the gate and the size check, so a refused client is not invited to send
        // its body. If body bytes are already here, the client is not waiting for this line.
        if (head.expectContinue && head.body != RequestHead::Body::none && c.buffer.empty()) {
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t sent
                = ::send(c.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        // The reader is built from head before head is moved away on the next line.
        c.body.emplace(head, admission.keepBody, limit);
        c.head = std::move(head);
        c.phase = Connection::Phase::body;
        c.deadline = Clock::now() + limits.bodyDeadline;
        return true;
    }

    // After new bytes: a complete request goes to a worker. False when the connection left
    // the waiting ones.
    bool progress(std::unordered_map<int, Connection>::iterator it)
    {
        ReadRequest read;
        // True for a refusal as well: the connection stays in the map to drain, and the iterator
        // remains valid.
        if (advance(it->second, read) != Progress::ready)
            return true;
        auto ready = std::make_shared<ReadRequest>(std::move(read));
        // Shared pointers because the pool's task must be copyable. The connection is out of epoll
        // and the map before it is queued, so loop and worker never touch it together; what the
        // client sends meanwhile waits in the socket.
        auto held = std::make_shared<Connection>(std::move(it->second));
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, held->fd, nullptr);
        leavePeer(*held);
        waiting.erase(it);
        pool.enqueue([this, held, ready] { work(*held, *ready); });
        return false;
    }

    void readFrom(int fd)
    {
        const auto it = waiting.find(fd);
        // An earlier event of the same batch may have closed this connection, for example to free
        // a descriptor for a new one.
        if (it == waiting.end())
            return;
        Connection& c = it->second;
        char chunk[16384];
        // A few chunks per turn, so one fast sender cannot keep the loop from the others (the
        // socket stays readable and comes back on the next turn).
        for (int turn = 0; turn < 8; ++turn) {
            // With 8 turns of 16384 bytes, one call takes at most 131072 bytes.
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
            if (c.phase == Connection::Phase::draining)
                continue;
            c.buffer.append(chunk, size_t(n));
            // The iterator and c are gone once the request was handed over, so nothing below may
            // use them.
            if (!progress(it))
                return;
        }
    }

    // On a worker: answer one request, then hand a kept-alive connection back to the loop.
    void work(Connection& c, ReadRequest& request)
    {
        // With a limit of 100, the hundredth request makes served 100 and is the last; httplib is
        // told so before it writes the answer.
        const bool last = ++c.served >= limits.maxRequestsPerConnection;
        bool closed = false;
        bool ok = false;
        {
            RequestStream stream(c.fd, request.head, limits.writeTimeout);
            ok = server.answer(stream, last, closed, request);
        }
        if (!ok || closed || last) {
            ::close(c.fd);
            return;
        }
        // The idle time until the next request and the reading of its head share this one
        // deadline.
        c.deadline = Clock::now() + limits.headerDeadline;
        {
            const std::lock_guard lock(returnedMutex);
            // From here the loop owns the descriptor, so the worker must not touch it again. The
            // wake comes after the push, so the loop finds the connection when it looks.
            returned.push_back(std::move(c));
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wakeFd, &one, sizeof one);
    }

    void takeReturned()
    {
        // Reading resets the counter, so three returns may arrive as one wake, and the swap takes
        // all three. Reading before the swap means a later push leaves its own wake behind.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof count);
        std::vector<Connection> back;
        {
            const std::lock_guard lock(returnedMutex);
            back.swap(returned);
        }
        // Done outside the lock, so workers can return connections while these are admitted and
        // their buffered requests parsed.
        for (Connection& c : back)
            admit(std::move(c));
    }

    // Deals with what missed its deadline (a late body is answered 408, anything else closed);
    // the time to the next deadline.
    int expire()
    {
        const Clock::time_point now = Clock::now();
        // Collected first because forget() erases from the map, which would break the iteration
        // above it.
        std::vector<int> late;
        Clock::time_point next = now + std::chrono::seconds(1);
        for (const auto& [fd, c] : waiting) {
            if (c.deadline <= now)
                late.push_back(fd);
            else
                next = std::min(next, c.deadline);
        }
        for (const int fd : late) {
            Connection& c = waiting.at(fd);
            if (c.phase == Connection::Phase::body) {
                refuse(c, { 408, "o corpo da requisição não chegou a tempo" });
                // refuse() has just set a new deadline for the drain, which the first pass could
                // not have counted.
                next = std::min(next, c.deadline);
            } else {
                forget(fd, true);
            }
        }
        if (acceptPaused) {
            if (acceptResume <= now) {
                // If the listening socket cannot be registered again, the pause goes on and is
                // retried 50 ms later.
                acceptPaused = !watch(server._listenFd);
                acceptResume = now + std::chrono::milliseconds(50);
            }
            next = std::min(next, acceptResume);
        }
        return millisUntil(next);
    }

    bool run()
    {
        if (!start())
            return false;
        epoll_event events[64];
        // Checked once per turn; stop() writes to the wake descriptor so that a sleeping
        // epoll_wait returns and gets here.
        while (!server._stopping) {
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
        return true;
    }
};

// The wake descriptor exists from construction, so stop() can be called before serve(), which then
// returns on its first check. A failed eventfd surfaces in start().
HttpServer::HttpServer(ServerLimits limits)
    : _limits(limits)
    , _wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

// serve() must have returned by now, since its loop and workers use both descriptors.
HttpServer::~HttpServer()
{
    if (_listenFd >= 0)
        ::close(_listenFd);
    if (_wakeFd >= 0)
        ::close(_wakeFd);
}

// Returns the port actually bound, so port 0 yields the one the system chose, or -1 with errno
// set.
int HttpServer::bindAndListen(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The host must be a literal address; names are not looked up.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        // getaddrinfo reports through its return value, so errno is set here for the caller.
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second process share a port already taken.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 512) != 0) {
        // Saved because close() may overwrite the errno of the failed bind or listen.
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
    // httplib writes a streamed answer (a content provider) only while its own listening
    // socket is set; it is never used otherwise, and stop() clears it again.
    svr_sock_ = fd;
    return bound;
}

void HttpServer::setHandler(Handler handler)
{
    // Before httplib's own routing, which would read the body and knows only some methods.
    set_pre_routing_handler([handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        handler(req, res);
        // Ends httplib's processing of the route here, so the handler must produce the whole
        // response, unknown paths included.
        return HandlerResponse::Handled;
    });
}

bool HttpServer::answer(httplib::Stream& stream, bool last, bool& closed, ReadRequest& request)
{
    // httplib runs this callback after parsing the stored head and before routing, which is when
    // the real method replaces the substituted GET.
    return process_request(stream, last, closed, [&request](httplib::Request& req) {
        // What the gate saw is what the handler sees.
        req.method = std::move(request.method);
        req.path = std::move(request.path);
        req.params.clear();
        if (!request.query.empty())
            httplib::detail::parse_query_text(request.query, req.params);
        req.body = std::move(request.body);
        // Answers leave as they are: httplib would compress them for a client that accepts
        // brotli or gzip, which on loopback costs far more CPU than the bytes it saves.
        req.headers.erase("Accept-Encoding");
    });
}

bool HttpServer::serve()
{
    if (_listenFd < 0)
        return false;
    // Leaving this scope destroys the loop, which waits for the requests being answered, so the
    // call can return some time after stop().
    Loop loop(*this);
    return loop.run();
}

void HttpServer::stop()
{
    // Set before the wake, so the loop sees it when epoll_wait returns. Nothing here clears it, so
    // a stopped server does not serve again.
    _stopping = true;
    svr_sock_ = INVALID_SOCKET; // streamed answers end
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(_wakeFd, &one, sizeof one);
}

} // namespace engine
