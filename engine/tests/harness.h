#pragma once
// Runs the real engine binary on a free loopback port with a private HOME, XDG folders and
// a PATH holding only recording fakes, and talks to it over HTTP.

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "api.h"
#include "http_server.h"

namespace enginetest {

using Json = nlohmann::ordered_json;

// A temporary folder removed (with everything below it) on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& rel) const { return _path + "/" + rel; }

private:
    std::string _path;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
bool exists(const std::string& path); // without following links

// Recording stand-ins for command-line tools: `name` prints `out`, exits with `rc`, and
// appends each call's arguments (one line, space separated) to its log.
class FakeTools {
public:
    explicit FakeTools(std::string dir);
    void add(const std::string& name, const std::string& out = "", int rc = 0);
    std::vector<std::string> calls(const std::string& name) const;
    const std::string& dir() const { return _dir; }

private:
    std::string _dir;
};

int freePort();
// A blocking TCP connection to 127.0.0.1:port, or -1.
int connectTo(int port);
void sendAll(int s, std::string_view data);
// Everything the server sends until it closes (or 60 s pass without a byte).
std::string readToClose(int s);

struct Reply {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string head; // the header section as received (raw answers only)
    std::optional<Json> json() const; // decoded body (\udcXX escapes back to raw bytes)
    // The value of a header field of `head` (name in any case), nullopt when absent.
    std::optional<std::string> header(std::string_view name) const;
};

// The "error" text of a JSON error answer, else the body in <>.
std::string errorOf(const Reply& r);
// The final answer in raw bytes read from a socket (interim 1xx answers skipped); status 0
// when there is none.
Reply parseAnswer(const std::string& raw);
// Sends `parts` on a new connection to `port` while reading the answer, until the server
// closes; so an answer given before the whole request was sent is read all the same.
Reply exchange(int port, const std::vector<std::string>& parts);

class Engine {
public:
    struct Options {
        std::string token = "t0k3n-for-tests";
        std::map<std::string, std::string> env; // added to / overriding the defaults
        bool wait = true;
        long maxOpenFiles = 0; // > 0: the engine's RLIMIT_NOFILE
    };
    Engine();
    explicit Engine(Options options);
    ~Engine();

    // Exit status when the process ended by itself (waits for it), nullopt if it serves.
    std::optional<int> exitStatus();
    const std::string& log() const { return _log; }

    int port() const { return _port; }
    pid_t pid() const { return _pid; }
    const TempDir& home() const { return *_home; }
    FakeTools& tools() { return *_tools; }
    const std::string& token() const { return _options.token; }
    std::string cacheDir() const { return _home->path() + "/.cache"; }
    std::string trashDir() const { return _home->path() + "/.local/share/Trash"; }

    Reply get(const std::string& pathAndQuery, const httplib::Headers& extra = {}, bool withToken = true) const;
    Reply post(const std::string& path, const std::string& body, const std::string& type = "application/json",
        bool withToken = true) const;
    // GET with the `path` query set to `value` (percent-encoded byte by byte).
    Reply getPath(const std::string& route, const std::string& value, const std::string& more = "") const;

private:
    void start();
    Options _options;
    std::unique_ptr<TempDir> _home;
    std::unique_ptr<FakeTools> _tools;
    int _port = 0;
    pid_t _pid = -1;
    std::optional<int> _status;
    std::string _log;
};

std::string percentEncode(const std::string& raw);

// The engine's server, router and access rules in this process, on a free loopback port with
// limits a test chooses (deadlines a test can wait out), over real sockets. Only for routes
// that run no tools: they would run the machine's own.
class LocalServer {
public:
    explicit LocalServer(engine::ServerLimits limits, std::string token = "t0k3n-for-tests");
    ~LocalServer();
    int port() const { return _port; }
    const std::string& token() const { return _token; }

private:
    std::string _token;
    engine::Router _router;
    engine::HttpServer _server;
    int _port = 0;
    std::thread _thread;
};

} // namespace enginetest
