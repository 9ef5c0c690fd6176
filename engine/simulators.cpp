/*
 * Lists and deletes simulator runtimes by running xcrun simctl. ListRuntimes passes the tool's
 * JSON to ParseRuntimes, which turns each member of the top object into a SimRuntime and orders
 * the result. DeleteRuntime checks the identifier before it reaches the command line and returns
 * an error text, empty on success. A failed listing looks the same to the caller as an empty one.
 */
#include "simulators.h"

#include <cmath>

#include "api.h"
#include "docker.h"
#include "process.h"

namespace engine {

Json toJson(const SimRuntime& r)
{
    return {
        { "identifier", r.identifier },
        { "version", r.version },
        { "build", r.build },
        { "sizeBytes", r.sizeBytes },
        { "deletable", r.deletable },
        { "lastUsedAt", r.lastUsedAt },
        { "mountPath", r.mountPath },
        { "platformIdentifier", r.platformIdentifier },
        { "state", r.state },
        { "runtimeIdentifier", r.runtimeIdentifier },
        { "platform", r.platform },
    };
}

std::string platformName(std::string_view id)
{
    // Plain, case-sensitive substring tests, where the first match wins. Text that matches none of
    // them, the empty one included, counts as iOS.
    if (id.find("watch") != std::string_view::npos)
        return "watchOS";
    if (id.find("tv") != std::string_view::npos)
        return "tvOS";
    if (id.find("xr") != std::string_view::npos || id.find("vision") != std::string_view::npos)
        return "visionOS";
    return "iOS";
}

std::vector<SimRuntime> ParseRuntimes(std::string_view output)
{
    const auto doc = decodeJSON(output);
    if (!doc || !doc->is_object())
        return {};
    std::vector<SimRuntime> list;
    for (const auto& item : doc->items()) {
        const std::string& key = item.key();
        const Json& o = item.value();
        // A single member that is not an object discards the whole list, not just that member.
        if (!o.is_object())
            return {};
        const auto f = [&o](const char* k) -> const Json* {
            const auto it = o.find(k);
            return it == o.end() ? nullptr : &*it;
        };
        SimRuntime r;
        // The member's key and "Ready" are defaults; they give way only to non-empty text in the
        // object.
        r.identifier = key;
        r.state = "Ready";
        if (auto id = str(f("identifier")); !id.empty())
            r.identifier = id;
        r.version = str(f("version"));
        r.build = str(f("build"));
        if (const Json* size = f("sizeBytes"); size && size->is_number()) {
            if (size->is_number_float()) {
                const double d = std::trunc(size->get<double>());
                // Casting a double outside the range of int64_t is undefined, so values from
                // 9.2e18 up, just under the limit of about 9.223e18, are replaced by the maximum,
                // and likewise at the negative end. 1536.9 becomes 1536.
                r.sizeBytes = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d);
            } else if (size->is_number_unsigned()) {
                r.sizeBytes = size->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX
                                                                          : static_cast<int64_t>(size->get<uint64_t>());
            } else {
                r.sizeBytes = size->get<int64_t>();
            }
        }
        if (const Json* d = f("deletable"); d && d->is_boolean())
            r.deletable = d->get<bool>();
        r.lastUsedAt = str(f("lastUsedAt"));
        r.mountPath = str(f("mountPath"));
        r.platformIdentifier = str(f("platformIdentifier"));
        r.runtimeIdentifier = str(f("runtimeIdentifier"));
        if (auto s = str(f("state")); !s.empty())
            r.state = s;
        r.platform = platformName(r.platformIdentifier);
        list.push_back(std::move(r));
    }
    // Most recently used first when both were used, else greater version text first. The
    // rule is not a strict order across mixed pairs, so an insertion sort (defined for any
    // comparison) places them.
    const auto before = [](const SimRuntime& a, const SimRuntime& b) {
        if (!a.lastUsedAt.empty() && !b.lastUsedAt.empty())
            return a.lastUsedAt > b.lastUsedAt;
        // Versions compare as text, so "9.4" comes before "17.0".
        return a.version > b.version;
    };
    // Mixed pairs can form a circle: A used in May with version 1, B never used with version 2, C
    // used in April with version 3 gives A before C, C before B and B before A. The inner loop
    // still ends, because j only goes down; std::sort would have undefined behaviour here.
    for (size_t i = 1; i < list.size(); ++i)
        for (size_t j = i; j > 0 && before(list[j], list[j - 1]); --j)
            std::swap(list[j], list[j - 1]);
    return list;
}

std::vector<SimRuntime> ListRuntimes()
{
    const ToolResult r = runTool("xcrun", { "simctl", "runtime", "list", "-j" });
    return r.ok ? ParseRuntimes(r.out) : std::vector<SimRuntime> {};
}

bool validRuntimeIdentifier(std::string_view id)
{
    const auto alnum
        = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    // The first character must be a letter or digit, so the tool cannot take the identifier for an
    // option such as "-h".
    if (id.empty() || !alnum(id[0]))
        return false;
    for (char c : id)
        if (!alnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

std::string DeleteRuntime(const std::string& identifier)
{
    if (!validRuntimeIdentifier(identifier))
        return "identificador inválido";
    const ToolResult r = runTool("xcrun", { "simctl", "runtime", "delete", identifier }, kLongToolTimeLimit);
    return r.ok ? "" : r.error;
}

} // namespace engine
