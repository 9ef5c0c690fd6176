#pragma once
// Process start-up helpers: the listen address rule and the tables built before serving.

#include <optional>
#include <string>

namespace engine {

struct ListenAddress {
  std::string host;  // a loopback IPv4 address
  int port = 0;
};

// "HOST:PORT" with HOST a 127.x.y.z address or "localhost"; anything else → nullopt.
std::optional<ListenAddress> parseListenAddress(const std::string& addr);

// Builds the read-only tables (categories, regular expressions) before the first request.
void prepareTables();

}  // namespace engine
