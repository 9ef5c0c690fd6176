#pragma once
// Faults the stand-in injects into drive and accounts requests on request: each rule matches
// by method and a part of the path, lets `skip` matching requests through, then hits `times`
// of them (-1: all that follow).
//
//   slow       waits `delay_ms` before the answer
//   drop       sends half of the answer's body, then closes the connection
//   500, 401   answers that status
//   corrupt    a wrong checksum in listings, a changed first byte in downloads
//   full       answers 507
//   redirect   answers `status` (302 unless given) with Location `location`
//   flood      answers `status` (200 unless given) with a chunked body of `bytes` bytes
//   lose       carries the request out, then closes the connection without an answer

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace drive_service {

enum class FaultKind { slow, drop, error500, unauthorized, corrupt, full, redirect, flood, lose };

struct Fault {
    FaultKind kind = FaultKind::error500;
    std::string method; // "" matches every method
    std::string path; // "" matches every path; otherwise a part of it
    int skip = 0;
    int times = 1;
    int delayMs = 0; // slow: before the answer
    int status = 0; // redirect, flood: the answer's status (0: the kind's own)
    std::string location; // redirect: where to
    std::int64_t bytes = 0; // flood: the body's length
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
    // Bytes that flood answers got out to their clients.
    void flooded(std::int64_t bytes);
    std::int64_t floodedBytes() const;

private:
    mutable std::mutex _mutex;
    std::vector<Fault> _rules;
    int _requests = 0;
    std::int64_t _flooded = 0;
};

} // namespace drive_service
