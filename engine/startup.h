#pragma once
// Process start-up helpers: the listen address rule and the tables built before serving.

#include <optional>
#include <string>

namespace engine {

struct ListenAddress {
    std::string host; // 127.0.0.1
    int port = 0;
};

// "127.0.0.1:PORT" or "localhost:PORT"; anything else → nullopt.
std::optional<ListenAddress> parseListenAddress(const std::string& addr);

// Builds the read-only tables (categories, regular expressions) before the first request.
void prepareTables();

} // namespace engine
