// pellara_drive_service: a local stand-in of the accounts and drive services for tests and
// local trials. Prints "pellara_drive_service http://127.0.0.1:PORT" once it listens.
//
//   pellara_drive_service --data DIR [--port N] [--auto-sign-in] [--token T]... [--email E]
//                         [--workspace ID:NAME]... [--forbid WORKSPACE_ID]...
//                         [--checksum-case lower|upper|mixed|absent] [--quota BYTES]
#include "routes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

int main(int argc, char** argv)
{
    std::string data;
    int port = 0;
    nlohmann::json config = { { "workspaces", nlohmann::json::array() }, { "tokens", nlohmann::json::array() },
        { "forbidden", nlohmann::json::array() } };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "falta o valor de " << arg << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--data")
            data = value();
        else if (arg == "--port")
            port = std::stoi(value());
        else if (arg == "--auto-sign-in")
            config["auto_sign_in"] = true;
        else if (arg == "--token")
            config["tokens"].push_back(value());
        else if (arg == "--email")
            config["email"] = value();
        else if (arg == "--workspace") {
            const std::string spec = value();
            const auto colon = spec.find(':');
            config["workspaces"].push_back({ { "id", spec.substr(0, colon) },
                { "name", colon == std::string::npos ? spec : spec.substr(colon + 1) }, { "personal", false } });
        } else if (arg == "--forbid")
            config["forbidden"].push_back(value());
        else if (arg == "--checksum-case")
            config["checksum_case"] = value();
        else if (arg == "--quota")
            config["quota_bytes"] = std::stoll(value());
        else {
            std::cerr << "opção desconhecida: " << arg << "\n";
            return 2;
        }
    }
    if (data.empty()) {
        std::cerr << "uso: pellara_drive_service --data PASTA [--port N] ...\n";
        return 2;
    }
    // On SIGTERM or SIGINT the store writes what it has not saved yet, then the process ends;
    // only the thread below takes them (every thread started from here on inherits the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    drive_service::Service service(data);
    drive_service::applyConfig(service, config);
    httplib::Server server;
    server.set_read_timeout(10);
    // Headers and body leave in separate writes: without this each answer waits on a delayed ack.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(size_t(4) << 30);
    drive_service::installRoutes(server, service);
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        std::cerr << "não foi possível escutar: " << std::strerror(errno) << "\n";
        return 1;
    }
    std::cout << "pellara_drive_service http://127.0.0.1:" << port << std::endl;
    std::thread([&service, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.store.flush();
        std::_Exit(0);
    }).detach();
    return server.listen_after_bind() ? 0 : 1;
}
