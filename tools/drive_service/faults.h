#pragma once
// Faults the stand-in injects into drive requests on request: each rule matches by method and
// a part of the path, lets `skip` matching requests through, then hits `times` of them
// (-1: all that follow).

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace drive_service {

enum class FaultKind { slow, drop, error500, unauthorized, corrupt, full };

struct Fault {
    FaultKind kind = FaultKind::error500;
    std::string method; // "" matches every method
    std::string path; // "" matches every path; otherwise a part of it
    int skip = 0;
    int times = 1;
    int delayMs = 0; // slow: before the answer
};

// Throws std::invalid_argument on an unknown kind.
Fault faultFromJson(const nlohmann::json& j);

class Faults {
public:
    void add(Fault fault);
    void clear();
    // Counts the request and returns the fault to apply to it, if any.
    std::optional<Fault> next(const std::string& method, const std::string& path);
    int requests() const;

private:
    mutable std::mutex _mutex;
    std::vector<Fault> _rules;
    int _requests = 0;
};

} // namespace drive_service
