/*
 * Starts the engine as a child process or serves its router in this process, and gives tests the
 * files, fake tools and HTTP calls to drive either. The child gets an environment built from
 * scratch inside a temporary home, and its stderr comes back through a pipe that also tells when
 * it is ready. Requests go through httplib, or over raw sockets where a test must control the
 * bytes and their timing; both ways end in a Reply, with status 0 when no answer came. The home
 * must outlive the child, so destructors end the process or server thread before the members go.
 */
#include "harness.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "api.h"
#include "startup.h"

extern char** environ;

namespace enginetest {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/pellara-engine-XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp");
    _path = tmpl;
}

TempDir::~TempDir()
{
    // Errors land in `ec` instead of being thrown, since an exception leaving a destructor would
    // end the test program.
    std::error_code ec;
    // Give back permissions that tests took away so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(_path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because chmod follows them and would change a folder outside the tree.
        // A folder is unlocked before the iterator's next step tries to enter it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(_path.c_str(), 0700);
    fs::remove_all(_path, ec);
}

void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as empty text, which is how calls() returns no lines for
    // a tool that never ran.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void makeDirs(const std::string& path)
{
    fs::create_directories(path);
}

bool exists(const std::string& path)
{
    // lstat looks at the link itself, so a dangling link counts as existing.
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

FakeTools::FakeTools(std::string dir)
    : _dir(std::move(dir))
{
    makeDirs(_dir);
}

void FakeTools::add(const std::string& name, const std::string& out, int rc)
{
    // The output sits in a file of its own that the script prints with cat, so it may hold quotes
    // or any bytes without shell escaping.
    writeFile(_dir + "/" + name + ".out", out);
    const std::string script = _dir + "/" + name;
    // The script sets its own PATH because the one it inherits from the engine holds only the
    // fakes, where dirname and cat are not found. Since "$*" joins with spaces, the arguments "a
    // b" and "a", "b" leave the same log line.
    writeFile(script,
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"
        "d=\"$(dirname \"$0\")\"\n"
        "printf '%s\\n' \"$*\" >> \"$d/"
            + name
            + ".log\"\n"
              "cat \"$d/"
            + name
            + ".out\"\n"
              "exit "
            + std::to_string(rc) + "\n");
    ::chmod(script.c_str(), 0755);
}

std::vector<std::string> FakeTools::calls(const std::string& name) const
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(_dir + "/" + name + ".log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the kernel pick one and getsockname reads it back. The socket
    // is closed before returning to leave the port for the engine.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

int connectTo(int port)
{
    // Close-on-exec keeps this socket out of engines started later; an inherited copy would hold
    // the connection open after the test closed its own.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void sendAll(int s, std::string_view data)
{
    for (size_t done = 0; done < data.size();) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that kills the test, and the error just ends
        // sending, as a server may refuse early.
        const ssize_t n = ::send(s, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

std::string readToClose(int s)
{
    timeval guard { 60, 0 };
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    std::string out;
    char buf[4096];
    ssize_t n;
    // A timeout ends the loop like a close does, so the caller gets whatever had arrived.
    while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
        out.append(buf, size_t(n));
    return out;
}

Reply parseAnswer(const std::string& raw)
{
    Reply reply;
    std::string_view rest(raw);
    while (rest.rfind("HTTP/1.1 1", 0) == 0 && rest.find("\r\n\r\n") != std::string_view::npos)
        rest.remove_prefix(rest.find("\r\n\r\n") + 4);
    const size_t end = rest.find("\r\n\r\n");
    // "HTTP/1.1 200" has 12 characters, with the status code at offsets 9 to 11.
    if (rest.rfind("HTTP/1.", 0) != 0 || rest.size() < 12 || end == std::string_view::npos)
        return reply;
    reply.status = std::atoi(std::string(rest.substr(9, 3)).c_str());
    // The head ends before the blank line, so its last field has no "\r\n" behind it; find then
    // returns npos and substr takes the rest.
    const std::string_view head = rest.substr(0, end);
    reply.head = std::string(head);
    for (const char* name : { "\r\nContent-Type: ", "\r\ncontent-type: " }) {
        if (const size_t at = head.find(name); at != std::string_view::npos) {
            const size_t from = at + std::strlen(name);
            reply.contentType = std::string(head.substr(from, head.find("\r\n", from) - from));
        }
    }
    // The body is kept as received, so a chunked answer still has its chunk sizes in it.
    reply.body = std::string(rest.substr(end + 4));
    return reply;
}

Reply exchange(int port, const std::vector<std::string>& parts)
{
    const int s = connectTo(port);
    if (s < 0)
        return {};
    std::thread sender([s, &parts] {
        for (const auto& p : parts)
            sendAll(s, p);
    });
    const std::string raw = readToClose(s);
    // Join before closing: the sender still uses the descriptor, whose number could be handed out
    // again once closed.
    sender.join();
    ::close(s);
    return parseAnswer(raw);
}

std::string errorOf(const Reply& r)
{
    const auto j = r.json();
    return j && j->is_object() && j->contains("error") ? (*j)["error"].get<std::string>() : "<" + r.body + ">";
}

std::optional<Json> Reply::json() const
{
    return engine::decodeJSON(body);
}

std::optional<std::string> Reply::header(std::string_view name) const
{
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Lowering keeps the length, so an offset found in `fields` is also valid in `head`, where the
    // value is cut out with its case intact. The leading "\r\n" in the key lets it match only at
    // the start of a line.
    const std::string fields = lower(head);
    const std::string key = "\r\n" + lower(name) + ":";
    const size_t at = fields.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    // An empty value followed by another field stops at its own "\r" and gives "". npos means only
    // spaces were left in the head.
    const size_t from = head.find_first_not_of(' ', at + key.size());
    if (from == std::string::npos)
        return std::string();
    return head.substr(from, head.find("\r\n", from) - from);
}

std::string percentEncode(const std::string& raw)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be invalid for isalnum and index outside `hex`. Byte
    // 0xC3 gives 12 and 3, so "%C3".
    for (unsigned char c : raw) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Engine::Engine()
    : Engine(Options {})
{
}

Engine::Engine(Options options)
    : _options(std::move(options))
{
    start();
}

void Engine::start()
{
    _home = std::make_unique<TempDir>();
    _tools = std::make_unique<FakeTools>(_home->path() + "/bin");
    _port = freePort();
    std::map<std::string, std::string> env = {
        { "HOME", _home->path() },
        { "XDG_DATA_HOME", _home->path() + "/.local/share" },
        { "XDG_CACHE_HOME", _home->path() + "/.cache" },
        { "XDG_CONFIG_HOME", _home->path() + "/.config" },
        { "PATH", _tools->dir() },
        { "EXPLORER_ADDR", "127.0.0.1:" + std::to_string(_port) },
        { "EXPLORER_TOKEN", _options.token },
    };
    // Applied after the defaults so that a test's value wins.
    for (const auto& [k, v] : _options.env)
        env[k] = v;
    // The child does not inherit this process's environment, so sanitizer settings are copied over
    // unless the test set them.
    for (const char* keep : { "ASAN_OPTIONS", "UBSAN_OPTIONS" })
        if (const char* v = std::getenv(keep); v && !env.count(keep))
            env[keep] = v;
    std::vector<std::string> envStrings;
    // This marker value leaves a variable out altogether, which differs from setting it to an
    // empty string.
    for (const auto& [k, v] : env)
        if (v != "\x01unset")
            envStrings.push_back(k + "=" + v);
    // The pointers lead into `envStrings`, which must not grow from here on: moving its strings
    // could leave them dangling. execve needs the null at the end.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // The engine is built into the same bin folder as this test.
    const char* binDir = std::getenv("PELLARA_BIN_DIR");
    std::string dir = binDir && *binDir ? binDir : fs::read_symlink("/proc/self/exe").parent_path().string();
    std::string exe = dir + "/pellara_explorer_engine";
    int pipeFd[2];
    // Both ends close on exec; the engine keeps only the copy that dup2 puts on its stderr. The
    // read below can therefore see the end of the pipe when the engine exits.
    if (::pipe2(pipeFd, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    char* argv[] = { exe.data(), nullptr };
    // Taken before the fork so the child can compare. The death signal covers only a parent that
    // dies after prctl, and a changed parent id reveals one that died earlier.
    const pid_t parent = ::getpid();
    _pid = ::fork();
    if (_pid < 0)
        throw std::runtime_error("fork");
    if (_pid == 0) {
        // The engine never outlives the test, even when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(pipeFd[1], 2);
        if (_options.maxOpenFiles > 0) {
            // Set in the child, so the test keeps its own limit. The hard limit is lowered too,
            // which stops an unprivileged engine from raising it again.
            const rlimit limit { rlim_t(_options.maxOpenFiles), rlim_t(_options.maxOpenFiles) };
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    // Wait for the start line (the socket is bound before it is written) or for the end.
    char buf[512];
    // With `wait` the first full line ends the loop; without it, output is collected until the
    // pipe closes. Either way 20 seconds of silence end it. Nothing is thrown when the engine
    // fails to start; exitStatus() tells.
    for (;;) {
        pollfd p { pipeFd[0], POLLIN, 0 };
        if (::poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        _log.append(buf, static_cast<size_t>(n));
        if (_options.wait && _log.find('\n') != std::string::npos)
            break;
    }
    // Keep draining in the background so the engine never blocks on its log.
    const int fd = pipeFd[0];
    // The thread captures the bare descriptor and not `this`, because it is detached and may
    // outlive the Engine. What it reads is dropped, so `_log` no longer grows.
    std::thread([fd] {
        char b[256];
        while (::read(fd, b, sizeof b) > 0) { }
        ::close(fd);
    }).detach();
}

std::optional<int> Engine::exitStatus()
{
    // A process can be reaped only once, so the first status is kept for later calls and for the
    // destructor.
    if (_status)
        return _status;
    int st = 0;
    if (::waitpid(_pid, &st, WNOHANG) == _pid) {
        // Death by a signal is reported the way shells do: SIGKILL, number 9, gives 137.
        _status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return _status;
    }
    if (!_options.wait) { // asked to run until it stops by itself
        ::waitpid(_pid, &st, 0);
        _status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return _status;
}

Engine::~Engine()
{
    // A reaped pid may already belong to another process, so it is not signalled. Waiting after
    // the kill avoids a zombie and makes sure the engine is gone before `_home` is deleted.
    if (_pid > 0 && !_status) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
}

static Reply toReply(const httplib::Result& r)
{
    Reply reply;
    if (!r)
        return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.contentType = r->get_header_value("Content-Type");
    return reply;
}

Reply Engine::get(const std::string& pathAndQuery, const httplib::Headers& extra, bool withToken) const
{
    httplib::Client cli("127.0.0.1", _port);
    cli.set_read_timeout(120);
    httplib::Headers h = extra;
    // Headers is a multimap: a token already in `extra` is not replaced, and both are sent.
    if (withToken)
        h.emplace("X-Explorer-Token", _options.token);
    return toReply(cli.Get(pathAndQuery.c_str(), h));
}

Reply Engine::post(const std::string& path, const std::string& body, const std::string& type, bool withToken) const
{
    httplib::Client cli("127.0.0.1", _port);
    cli.set_read_timeout(120);
    httplib::Headers h;
    if (withToken)
        h.emplace("X-Explorer-Token", _options.token);
    return toReply(cli.Post(path.c_str(), h, body, type.c_str()));
}

Reply Engine::getPath(const std::string& route, const std::string& value, const std::string& more) const
{
    // `more` is appended as it is, so it has to start with "&" and be encoded already.
    return get(route + "?path=" + percentEncode(value) + more);
}

LocalServer::LocalServer(engine::ServerLimits limits, std::string token)
    : _token(std::move(token))
    , _router(engine::NewHandler())
    , _server(limits)
{
    engine::prepareTables();
    // Port 0 asks for a free port. The real number must be known before the router is installed,
    // as the access rules receive it, and the router must be in place before the thread starts
    // serving.
    _port = _server.bindAndListen("127.0.0.1", 0);
    if (_port <= 0)
        throw std::runtime_error("listen");
    engine::installRouter(_server, _router, { _token, _port });
    _thread = std::thread([this] { _server.serve(); });
}

LocalServer::~LocalServer()
{
    // stop() comes first so that serve() returns and the join can end. Destroying a thread that is
    // still joinable would terminate the program.
    _server.stop();
    _thread.join();
}

} // namespace enginetest
