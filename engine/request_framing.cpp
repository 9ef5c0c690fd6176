/*
 * Splits an HTTP/1.x request into head and body without doing any reading of its own.
 * headerSectionEnd() is called on the growing buffer until it finds the empty line, parseHead()
 * then turns that section into a RequestHead or a Refusal, and a BodyReader built from the head
 * consumes the bytes that follow. BodyReader is a state machine that keeps its place between
 * calls, so its input may be split at any byte. A body of known length goes from data to done; a
 * chunked one cycles through sizeLine, data and dataEnd until a zero size leads to trailer and
 * done.
 */
#include "request_framing.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine {

namespace {

constexpr size_t kMaxChunkLine = 4096; // chunk size with its extensions
constexpr const char* kInvalid = "requisição inválida";

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view s)
{
    // strchr also matches the terminating zero, so a NUL byte would pass isTokenChar(); it is
    // excluded here.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c != '\0' && isTokenChar(c); });
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Calls `each` with every element of a comma-separated field value, trimmed.
template <class F> void forEachElement(std::string_view value, F each)
{
    // An empty value or a trailing comma yields an empty element: "5," gives "5" and "", and the
    // second makes a Content-Length invalid.
    for (;;) {
        const size_t comma = value.find(',');
        each(trimmed(value.substr(0, comma)));
        if (comma == std::string_view::npos)
            return;
        value.remove_prefix(comma + 1);
    }
}

HeadResult refused(int status, std::string message)
{
    return { std::nullopt, { status, std::move(message) } };
}

// One line of the section without its line end, or nullopt past the section's end.
std::optional<std::string_view> nextLine(std::string_view section, size_t& at)
{
    if (at >= section.size())
        return std::nullopt;
    const size_t lf = section.find('\n', at);
    const size_t end = lf == std::string_view::npos ? section.size() : lf;
    std::string_view line = section.substr(at, end - at);
    // `at` moves past the LF, or one past the section's size when there is none, so `at` minus the
    // line's start is its length with its line end. "GET / HTTP/1.1\r\n" leaves it at 16.
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::optional<unsigned long long> decimal(std::string_view s)
{
    // Eighteen digits stay below 10^18, so the sum fits 64 bits without an overflow check.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned long long n = 0;
    for (const char c : s)
        n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

} // namespace

size_t headerSectionEnd(std::string_view bytes, size_t& from)
{
    // In "A\r\n\r\n" the LF at 2 is followed by CRLF, so the length is 5. Bare LF line ends are
    // accepted as well.
    for (size_t lf = bytes.find('\n', from); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        if (lf + 1 < bytes.size() && bytes[lf + 1] == '\n')
            return lf + 2;
        if (lf + 2 < bytes.size() && bytes[lf + 1] == '\r' && bytes[lf + 2] == '\n')
            return lf + 3;
        if (lf + 2 >= bytes.size()) { // the next bytes decide
            // Resuming at this LF rather than after it matters when the empty line is split
            // between two reads.
            from = lf;
            return std::string_view::npos;
        }
    }
    from = bytes.size();
    return std::string_view::npos;
}

bool requestLineTooLong(std::string_view bytes, const FramingLimits& limits)
{
    // A line of exactly maxRequestLine bytes has its LF as the last byte searched, so it passes
    // here just as in parseHead().
    return bytes.size() >= limits.maxRequestLine
        && bytes.substr(0, limits.maxRequestLine).find('\n') == std::string_view::npos;
}

HeadResult parseHead(std::string_view section, const FramingLimits& limits)
{
    RequestHead head;
    size_t at = 0;
    const auto requestLine = nextLine(section, at);
    if (!requestLine)
        return refused(400, kInvalid);
    if (at > limits.maxRequestLine)
        return refused(414, "endereço grande demais");
    const std::string_view line = *requestLine;
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return refused(400, kInvalid);
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!isToken(method) || target.empty()
        || std::any_of(target.begin(), target.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })
        || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return refused(400, kInvalid);
    head.method = method;
    head.target = target;
    head.version = version;

    for (size_t start = at; const auto field = nextLine(section, at); start = at) {
        if (field->empty())
            break;
        if (at - start > limits.maxFieldLine)
            return refused(431, "cabeçalhos grandes demais");
        const size_t colon = field->find(':');
        // White space before the colon is refused too: in "Host : a" the name is "Host ", which is
        // no token.
        if (colon == std::string_view::npos || !isToken(field->substr(0, colon)))
            return refused(400, kInvalid); // also a folded line, which starts with white space
        const std::string_view value = trimmed(field->substr(colon + 1));
        // nextLine() removes one CR before the LF; any other CR left in a value is caught here, so
        // normalizedHead() cannot write a stray one out.
        if (std::any_of(
                value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }))
            return refused(400, kInvalid);
        head.headers.emplace(std::string(field->substr(0, colon)), std::string(value));
    }

    bool chunked = false, otherCoding = false, lengthInvalid = false;
    std::optional<unsigned long long> length;
    // The headers are a multimap, so repeated fields come up one by one and the checks cover them
    // together: lengths 5 and 5 agree, 5 and 6 do not.
    for (const auto& [name, value] : head.headers) {
        if (equalsNoCase(name, "Transfer-Encoding")) {
            forEachElement(value, [&](std::string_view coding) {
                // Only "chunked", once and alone.
                if (equalsNoCase(coding, "chunked") && !chunked)
                    chunked = true;
                else
                    otherCoding = true;
            });
        } else if (equalsNoCase(name, "Content-Length")) {
            forEachElement(value, [&](std::string_view text) {
                const auto n = decimal(text);
                if (!n || (length && *length != *n))
                    lengthInvalid = true;
                else
                    length = n;
            });
        } else if (equalsNoCase(name, "Expect")) {
            head.expectContinue = head.version == "HTTP/1.1" && equalsNoCase(value, "100-continue");
        }
    }
    if (otherCoding)
        return refused(501, "Transfer-Encoding não suportado");
    if (lengthInvalid || (chunked && length)) // both framings at once could be read two ways
        return refused(400, kInvalid);
    // A Content-Length of 0 takes neither branch and leaves Body::none, as if no such field had
    // been sent.
    if (chunked) {
        head.body = RequestHead::Body::chunked;
    } else if (length && *length > 0) {
        head.body = RequestHead::Body::length;
        head.contentLength = *length;
    }
    return { std::move(head), {} };
}

std::string normalizedHead(const RequestHead& head, std::string_view method)
{
    std::string out;
    out.reserve(head.target.size() + 64 * (head.headers.size() + 1));
    out.append(method).append(" ").append(head.target).append(" ").append(head.version).append("\r\n");
    for (const auto& [name, value] : head.headers) {
        if (!equalsNoCase(name, "Expect"))
            out.append(name).append(": ").append(value).append("\r\n");
    }
    out += "\r\n";
    return out;
}

// `_state` and `_left` are set from `_chunked`, which works because the class declares it before
// them.
BodyReader::BodyReader(const RequestHead& head, bool keep, size_t limit)
    : _chunked(head.body == RequestHead::Body::chunked)
    , _keep(keep)
    , _limit(limit)
    , _state(_chunked                  ? State::sizeLine
              : head.contentLength > 0 ? State::data
                                       : State::done)
    , _left(_chunked ? 0 : head.contentLength)
{
}

BodyReader::Step BodyReader::take(std::string_view data)
{
    _total += data.size();
    if (_total > _limit)
        return Step::tooLarge;
    if (_keep)
        _body.append(data);
    return Step::more;
}

BodyReader::Step BodyReader::chunkSize()
{
    // chunk-size [ BWS ";" extensions ]: the extensions mean nothing here.
    const std::string_view digits = trimmed(std::string_view(_line).substr(0, _line.find(';')));
    // Leading zeros do not count towards the 15 digits: "0001A" has two significant ones and gives
    // 26. Fifteen hex digits are 60 bits, so adding `_total` below cannot wrap.
    const size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos
        || digits.size() - significant > 15)
        return Step::invalid;
    unsigned long long size = 0;
    for (const char c : digits)
        size = size * 16
            + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    if (size == 0) {
        _state = State::trailer;
    } else if (_total + size > _limit) {
        // Refused on the announced size, before any of the chunk's data is awaited.
        return Step::tooLarge;
    } else {
        _left = size;
        _state = State::data;
    }
    return Step::more;
}

// For "5\r\nhello\r\n0\r\n\r\n" `used` reaches 3 after the size line, 8 after the data, 10 after
// its line end, 13 after the zero size and 15 at done. Split over several calls the same steps
// follow, with `used` counted from 0 in each.
BodyReader::Step BodyReader::feed(std::string_view bytes, size_t& used)
{
    used = 0;
    // For a known length the sum stays equal to contentLength as bytes move from `_left` to
    // `_total`, so this refuses on the first call, even one that brings no bytes.
    if (!_chunked && _total + _left > _limit)
        return Step::tooLarge;
    for (;;) {
        // Tested before the end of the buffer, so a body that ends with the last byte given
        // reports done and not more.
        if (_state == State::done)
            return Step::done;
        if (used == bytes.size())
            return Step::more;
        if (_state == State::data) {
            const size_t n = size_t(std::min<unsigned long long>(_left, bytes.size() - used));
            if (take(bytes.substr(used, n)) == Step::tooLarge)
                return Step::tooLarge;
            used += n;
            _left -= n;
            if (_left == 0)
                _state = _chunked ? State::dataEnd : State::done;
            continue;
        }
        // A line: chunk size, the line end after a chunk's data, or a trailer field.
        const size_t lf = bytes.find('\n', used);
        const std::string_view piece = bytes.substr(used, lf == std::string_view::npos ? lf : lf - used);
        if (_state == State::trailer) {
            // The line end counts once, when it arrives, however the line was split.
            _trailerBytes += piece.size() + (lf == std::string_view::npos ? 0 : 1);
            if (_total + _trailerBytes > _limit)
                return Step::tooLarge;
        } else if (_line.size() + piece.size() > kMaxChunkLine) {
            return Step::invalid;
        }
        _line.append(piece);
        used += piece.size();
        if (lf == std::string_view::npos)
            return Step::more;
        ++used;
        if (!_line.empty() && _line.back() == '\r')
            _line.pop_back();
        // A chunk's data must be followed by an empty line: with a size of 5, "hellox\r\n" leaves
        // "x" here and is invalid.
        Step step = Step::more;
        if (_state == State::sizeLine)
            step = chunkSize();
        else if (_state == State::dataEnd)
            step = _line.empty() ? (_state = State::sizeLine, Step::more) : Step::invalid;
        else if (_line.empty()) // the empty line after the trailer fields, which mean nothing here
            _state = State::done;
        _line.clear();
        if (step != Step::more)
            return step;
    }
}

} // namespace engine
