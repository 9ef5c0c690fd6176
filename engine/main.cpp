// pellara_explorer_engine: the loopback HTTP service behind the app.
#include <arpa/inet.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "api.h"
#include "http_server.h"
#include "startup.h"

namespace {

void logLine(const std::string& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
}

} // namespace

int main()
{
    // Few malloc arenas: otherwise each of the many workers keeps the memory of its last
    // large answer.
    ::mallopt(M_ARENA_MAX, 4);
    // Large buffers (listings, answers) get pages of their own, handed back when freed; a fixed
    // threshold also stops glibc from raising it (and the trim threshold) after each one.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const char* addrEnv = std::getenv("EXPLORER_ADDR");
    const std::string addr = addrEnv && *addrEnv ? addrEnv : "127.0.0.1:8140";
    const char* tokenEnv = std::getenv("EXPLORER_TOKEN");
    engine::AccessRules rules;
    rules.token = tokenEnv ? tokenEnv : "";
    ::unsetenv("EXPLORER_TOKEN"); // never handed to the tools the engine runs

    const auto listen = engine::parseListenAddress(addr);
    if (!listen) {
        logLine("endereço recusado (somente loopback): " + addr);
        return 1;
    }
    engine::prepareTables();
    const engine::Router router = engine::NewHandler();
    engine::HttpServer server;
    rules.port = server.bindAndListen(listen->host, listen->port);
    if (rules.port <= 0) {
        logLine("listen tcp " + addr + ": " + std::strerror(errno));
        return 1;
    }
    const std::string shown = listen->host + ":" + std::to_string(rules.port);
    engine::installRouter(server, router, rules);
    logLine("pellara_explorer_engine em " + shown);
    if (!server.serve()) {
        logLine("listen tcp " + shown + ": " + std::strerror(errno));
        return 1;
    }
    return 0;
}
