#pragma once
// A request's framing read from raw bytes: where its header section ends, what that section
// says (request line, fields, how the body is framed) and the body itself, of a known length
// or chunked. Pure functions over buffers, so the server's loop can read requests
// incrementally under its own deadlines and bounds.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace engine {

struct FramingLimits {
    size_t maxRequestLine = 8192; // request line with its line end; longer → 414
    size_t maxFieldLine = 8192; // one header field line; longer → 431
};

// A request refused before it reaches a handler: status and error text.
struct Refusal {
    int status = 400;
    std::string message;
};

struct RequestHead {
    std::string method, target, version;
    httplib::Headers headers; // as sent: names and values (trimmed), nothing decoded
    enum class Body { none, length, chunked } body = Body::none;
    unsigned long long contentLength = 0;
    bool expectContinue = false; // "Expect: 100-continue"
};

// The length of the header section at the start of `bytes` (through its empty line), or npos
// while it has not ended. `from` is where the search resumes on the next call; start at 0.
size_t headerSectionEnd(std::string_view bytes, size_t& from);

// True when `bytes`, the start of a header section, can no longer hold a request line within
// the limit.
bool requestLineTooLong(std::string_view bytes, const FramingLimits& limits);

// Parses one whole header section (as measured by headerSectionEnd).
struct HeadResult {
    std::optional<RequestHead> head;
    Refusal refusal; // when there is no head
};
HeadResult parseHead(std::string_view section, const FramingLimits& limits);

// The section as httplib reads it: `method` in the request line (a name it accepts), CRLF
// line ends, the fields as parsed, without Expect (the reader has already answered it).
std::string normalizedHead(const RequestHead& head, std::string_view method);

// Reads the body that `head` announces, from bytes given as they arrive. A kept body is
// stored; any other is counted and dropped. Either way it may hold at most `limit` bytes.
class BodyReader {
public:
    BodyReader(const RequestHead& head, bool keep, size_t limit);

    enum class Step { more, done, tooLarge, invalid };
    // Takes from `bytes` what belongs to the body and says how many in `used`; bytes after
    // the body's end are left (the next request's).
    Step feed(std::string_view bytes, size_t& used);
    std::string& body() { return _body; }

private:
    enum class State { data, sizeLine, dataEnd, trailer, done };
    Step take(std::string_view data);
    Step chunkSize();
    bool _chunked;
    bool _keep;
    size_t _limit;
    State _state;
    unsigned long long _left = 0; // bytes still due in the body or in the current chunk
    size_t _total = 0;
    size_t _trailerBytes = 0;
    std::string _line; // chunk-size or trailer line read so far
    std::string _body;
};

} // namespace engine
