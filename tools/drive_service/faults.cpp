/*
 * Turns JSON descriptions into fault rules and picks the one that applies to each request. Rules
 * stay in the order they were added and hold their own countdowns, which next lowers in place. One
 * mutex guards the rules and both counters, so server threads can share them.
 */
#include "faults.h"

#include <stdexcept>

namespace drive_service {

Fault faultFromJson(const nlohmann::json& j)
{
    static const std::pair<const char*, FaultKind> kinds[]
        = { { "slow", FaultKind::slow }, { "drop", FaultKind::drop }, { "500", FaultKind::error500 },
              { "401", FaultKind::unauthorized }, { "corrupt", FaultKind::corrupt }, { "full", FaultKind::full },
              { "redirect", FaultKind::redirect }, { "flood", FaultKind::flood }, { "lose", FaultKind::lose } };
    Fault fault;
    // A missing kind throws from at, while the fields below fall back to defaults.
    const std::string kind = j.at("kind").get<std::string>();
    bool known = false;
    for (const auto& [name, value] : kinds)
        if (kind == name) {
            fault.kind = value;
            known = true;
        }
    if (!known)
        throw std::invalid_argument("unknown fault kind " + kind);
    fault.method = j.value("method", "");
    fault.path = j.value("path", "");
    fault.skip = j.value("skip", 0);
    fault.times = j.value("times", 1);
    fault.delayMs = j.value("delay_ms", 0);
    fault.status = j.value("status", 0);
    fault.location = j.value("location", "");
    fault.bytes = j.value("bytes", std::int64_t(0));
    return fault;
}

void Faults::add(Fault fault)
{
    std::lock_guard lock(_mutex);
    _rules.push_back(std::move(fault));
}

void Faults::clear()
{
    std::lock_guard lock(_mutex);
    _rules.clear();
    _requests = 0;
    _flooded = 0;
}

void Faults::flooded(std::int64_t bytes)
{
    std::lock_guard lock(_mutex);
    _flooded += bytes;
}

std::int64_t Faults::floodedBytes() const
{
    std::lock_guard lock(_mutex);
    return _flooded;
}

int Faults::requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

// With skip 1 and times 2, the first matching request passes, the second and third are hit and the
// fourth passes.
std::optional<Fault> Faults::next(const std::string& method, const std::string& path)
{
    std::lock_guard lock(_mutex);
    ++_requests;
    std::optional<Fault> hit;
    for (Fault& rule : _rules) {
        if (!rule.method.empty() && rule.method != method)
            continue;
        if (!rule.path.empty() && path.find(rule.path) == std::string::npos)
            continue;
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        // A negative times gets past both checks unchanged, so that rule never runs out.
        if (rule.times == 0)
            continue;
        if (rule.times > 0)
            --rule.times;
        // The earliest rule wins, but later matching rules still use up their turn on this
        // request.
        if (!hit)
            hit = rule;
    }
    return hit;
}

} // namespace drive_service
