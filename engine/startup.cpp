#include "startup.h"

#include <charconv>

#include "categories.h"

namespace engine {

std::optional<ListenAddress> parseListenAddress(const std::string& addr)
{
    const size_t colon = addr.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    ListenAddress out;
    out.host = addr.substr(0, colon);
    const std::string port = addr.substr(colon + 1);
    const auto r = std::from_chars(port.data(), port.data() + port.size(), out.port);
    if (port.empty() || r.ec != std::errc() || r.ptr != port.data() + port.size() || out.port < 0 || out.port > 65535)
        return std::nullopt;
    // Requests must name 127.0.0.1:PORT or localhost:PORT as their Host, so those are the
    // only addresses served.
    if (out.host == "localhost")
        out.host = "127.0.0.1";
    if (out.host != "127.0.0.1")
        return std::nullopt;
    return out;
}

void prepareTables()
{
    prepareCategories();
}

} // namespace engine
