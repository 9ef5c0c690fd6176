// A stand-in engine for the launcher's tests. It listens on EXPLORER_ADDR and answers
// "/healthz" with 503 until probe number FAKE_HEALTHY_AT (0: never), then with 200.
// It appends one line per probe to FAKE_PROBE_LOG. Once it listens it writes its pid to
// FAKE_PID_FILE (whole, by a rename), so the file's presence means it is ready.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main()
{
    const char* addr = std::getenv("EXPLORER_ADDR");
    const char* at = std::getenv("FAKE_HEALTHY_AT");
    const char* log = std::getenv("FAKE_PROBE_LOG");
    const char* pidFile = std::getenv("FAKE_PID_FILE");
    const int healthyAt = at ? std::atoi(at) : 1;
    if (!addr)
        return 2;
    const std::string a(addr);
    const int port = std::atoi(a.substr(a.rfind(':') + 1).c_str());
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 16) != 0)
        return 1;
    if (pidFile) {
        const std::string partial = std::string(pidFile) + ".part";
        if (FILE* f = std::fopen(partial.c_str(), "w")) {
            std::fprintf(f, "%d\n", getpid());
            std::fclose(f);
            std::rename(partial.c_str(), pidFile);
        }
    }
    int probes = 0;
    for (;;) {
        const int c = accept(s, nullptr, nullptr);
        if (c < 0)
            continue;
        char buf[2048];
        const ssize_t n = read(c, buf, sizeof buf - 1);
        if (n > 0 && std::strstr(buf, "/healthz")) {
            ++probes;
            if (log) {
                if (FILE* f = std::fopen(log, "a")) {
                    std::fprintf(f, "probe\n");
                    std::fclose(f);
                }
            }
            const bool ok = healthyAt > 0 && probes >= healthyAt;
            const char* answer = ok
                ? "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nConnection: close\r\n\r\n{\"status\":\"ok\"}\n"
                : "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!write(c, answer, std::strlen(answer));
        }
        close(c);
    }
}
