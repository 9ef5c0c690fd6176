/*
 * Turns values into JSON and back for the HTTP handlers, and decides which requests reach one.
 * installRouter connects the parts: the gate runs admit on the request head, then serve looks the
 * path up in the same router and calls its handler, which post and limited can wrap with further
 * conditions. Strings may hold bytes that are not UTF-8, as file names can. Encoding writes such a
 * byte as a lone low-surrogate escape and decoding turns it back into the byte, so the two
 * directions must change together.
 */
#include "api.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>

namespace engine {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscape(std::string& out, unsigned code)
{
    out += "\\u";
    out += kHex[(code >> 12) & 0xf];
    out += kHex[(code >> 8) & 0xf];
    out += kHex[(code >> 4) & 0xf];
    out += kHex[code & 0xf];
}

// Continuation bytes have the form 10xxxxxx.
bool cont(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// Length of the valid UTF-8 sequence at s[i] (first byte >= 0x80), or 0 when invalid.
size_t utf8Length(std::string_view s, size_t i)
{
    // Reads past the end give 0, which is no continuation byte, so a sequence cut short by the end
    // of the text comes out invalid without bounds tests below.
    const auto at
        = [&](size_t k) -> unsigned char { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    const unsigned char c = at(0);
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms.
    if (c >= 0xc2 && c <= 0xdf)
        return cont(at(1)) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        const unsigned char c1 = at(1);
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // encode a surrogate.
        const bool ok1 = c == 0xe0 ? (c1 >= 0xa0 && c1 <= 0xbf) : c == 0xed ? (c1 >= 0x80 && c1 <= 0x9f) : cont(c1);
        return ok1 && cont(at(2)) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        const unsigned char c1 = at(1);
        // After 0xf0 a second byte below 0x90 would be overlong; after 0xf4 one above 0x8f would
        // pass U+10FFFF.
        const bool ok1 = c == 0xf0 ? (c1 >= 0x90 && c1 <= 0xbf) : c == 0xf4 ? (c1 >= 0x80 && c1 <= 0x8f) : cont(c1);
        return ok1 && cont(at(2)) && cont(at(3)) ? 4 : 0;
    }
    return 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at text[i], or -1.
int escapeCode(std::string_view text, size_t i)
{
    // The whole escape takes six characters, so the length test must come before any indexing.
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
        return -1;
    int code = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int h = hexValue(text[i + k]);
        if (h < 0)
            return -1;
        code = code * 16 + h;
    }
    return code;
}

// Lone \udc80..\udcff become \u0000 followed by the byte's two hex digits, which
// restoreBytes turns back into the byte after parsing (names never hold NUL).
std::string maskSurrogateEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // True just after a high surrogate escape. A low one that follows it completes a pair, which
    // is left for the parser to join.
    bool afterHigh = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out += text[i++];
            afterHigh = false;
            continue;
        }
        const int code = escapeCode(text, i);
        if (code < 0) { // another escape: copy it whole
            out.append(text.substr(i, 2));
            i += 2;
            afterHigh = false;
            continue;
        }
        if (code >= 0xdc80 && code <= 0xdcff && !afterHigh) {
            out += "\\u0000";
            out += kHex[(code >> 4) & 0xf];
            out += kHex[code & 0xf];
        } else {
            out.append(text.substr(i, 6));
        }
        afterHigh = code >= 0xd800 && code <= 0xdbff;
        i += 6;
    }
    return out;
}

// Undoes the masking in place: NUL, 'e', '9' becomes the single byte 0xe9. Returns false, with s
// unchanged, when a NUL is not followed by such a pair.
bool restoreBytes(std::string& s)
{
    if (s.find('\0') == std::string::npos)
        return true;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\0') {
            out += s[i];
            continue;
        }
        // Only bytes from 0x80 up are ever masked, so the first digit must be 8 or more. Text that
        // ends too early gives -1 and fails the same test.
        const int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (hi < 8 || lo < 0)
            return false; // a real NUL: not a usable name
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    s = std::move(out);
    return true;
}

// Visits the values inside arrays and objects and stops at the first failure. Strings before it
// are already changed by then, so the caller must drop the whole value, as decodeJSON does.
bool restoreAll(Json& value)
{
    if (value.is_string())
        return restoreBytes(value.get_ref<std::string&>());
    if (value.is_array() || value.is_object()) {
        for (auto& item : value)
            if (!restoreAll(item))
                return false;
    }
    return true;
}

// An empty expected token matches nothing, not even an empty header. For equal lengths, every byte
// is compared whatever the earlier ones gave, so the time taken does not tell where the first
// difference lies.
bool tokenMatches(const std::string& expected, const std::string& given)
{
    if (expected.empty() || expected.size() != given.size())
        return false;
    volatile unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        diff = diff | static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

// Walks the value itself instead of calling dump() on the whole, because dump() throws by default
// on strings that are not valid UTF-8. Only null, booleans and integers reach dump().
void encodeInto(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        appendJSONString(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            appendJSONString(out, key);
            out += ':';
            encodeInto(out, item);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ',';
            first = false;
            encodeInto(out, item);
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float:
        appendJSONDouble(out, value.get<double>());
        break;
    default:
        out += value.dump();
    }
}

} // namespace

void appendJSONString(std::string& out, std::string_view text)
{
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = utf8Length(text, i);
            if (n == 0) {
                appendEscape(out, 0xdc00 + c);
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // Escaped so that the output never holds these three characters raw; a JSON parser gives
        // them back unchanged.
        case '<':
        case '>':
        case '&':
            appendEscape(out, c);
            break;
        default:
            if (c < 0x20)
                appendEscape(out, c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

void appendJSONInt(std::string& out, long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
    // so the end comes from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendJSONDouble(std::string& out, double value)
{
    // NaN is the one value that differs from itself; the two limits are the largest finite
    // doubles, so only infinities lie beyond them.
    if (!(value == value) || value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    char buf[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double: 0.1
    // stays "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string encodeJSON(const Json& value)
{
    std::string out;
    encodeInto(out, value);
    return out;
}

// The body must already be encoded JSON; it is sent as it stands, with a newline added.
void writeJSON(httplib::Response& res, int status, std::string body)
{
    res.status = status;
    body += '\n';
    res.body = std::move(body);
    res.set_header("Content-Type", "application/json");
}

void writeJSON(httplib::Response& res, int status, const Json& value)
{
    writeJSON(res, status, encodeJSON(value));
}

void writeError(httplib::Response& res, int status, std::string_view message)
{
    std::string body = "{\"error\":";
    appendJSONString(body, message);
    body += '}';
    writeJSON(res, status, std::move(body));
}

void writeOK(httplib::Response& res)
{
    // The explicit std::string picks the overload for encoded text; a bare literal could convert
    // to Json just as well.
    writeJSON(res, 200, std::string("{\"ok\":true}"));
}

std::optional<std::string> cleanPath(const httplib::Request& req)
{
    // A missing parameter reads as "" and is refused with relative paths. A NUL is refused because
    // system calls would end the path there.
    const std::string raw = req.get_param_value("path");
    if (raw.empty() || raw[0] != '/' || raw.find('\0') != std::string::npos)
        return std::nullopt;
    return cleanLexical(raw);
}

std::optional<Json> decodeJSON(std::string_view text)
{
    // Masking has to come first, since the parser rejects lone surrogates. The last argument turns
    // exceptions off, so bad input yields a discarded value.
    Json value = Json::parse(maskSurrogateEscapes(text), nullptr, false);
    if (value.is_discarded() || !restoreAll(value))
        return std::nullopt;
    return value;
}

// Accepts only a JSON object, so handlers can look up keys without testing the type first.
std::optional<Json> decodeBody(std::string_view body)
{
    if (body.empty() || body.size() > kMaxBody)
        return std::nullopt;
    auto value = decodeJSON(body);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

Handler post(Handler handler)
{
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST") {
            writeError(res, 405, "use POST");
            return;
        }
        handler(req, res);
    };
}

Handler limited(size_t most, Handler handler)
{
    // Shared, so copies of the returned handler count against the same limit.
    auto running = std::make_shared<std::atomic<size_t>>(0);
    return [most, running, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // fetch_add returns the count before this call: with most = 2 the callers that see 0 and 1
        // go on, and the one that sees 2 takes its own increment back and gets 503.
        if (running->fetch_add(1) >= most) {
            running->fetch_sub(1);
            writeError(res, 503, "muitas execuções desta operação em andamento; tente de novo em instantes");
            return;
        }
        // Gives the place back on the way out, also when the handler throws.
        struct Leave {
            std::atomic<size_t>& count;
            ~Leave() { count.fetch_sub(1); }
        } leave { *running };
        handler(req, res);
    };
}

const Router::Route* Router::find(const std::string& path) const
{
    const auto it = _routes.find(path);
    return it == _routes.end() ? nullptr : &it->second;
}

// Judges a request by its head alone. The token is tested before the route, so without it an
// unknown path gets 403 and not 404.
Admission admit(const Router& router, const AccessRules& rules, const httplib::Request& head)
{
    const auto refused = [](int status, const char* message) { return Admission { Refusal { status, message } }; };
    const std::string host = head.get_header_value("Host");
    const std::string port = std::to_string(rules.port);
    // A page from another domain that resolves to this machine still sends its own domain as Host,
    // so only the two local names with the right port pass. The count matters because
    // get_header_value returns just one of several.
    if (head.get_header_value_count("Host") != 1 || (host != "127.0.0.1:" + port && host != "localhost:" + port))
        return refused(403, "host não permitido");
    if (head.has_header("Origin"))
        return refused(403, "origem não permitida");
    // Clients other than browsers do not send this header, so its absence is accepted.
    if (head.has_header("Sec-Fetch-Site")) {
        const std::string site = head.get_header_value("Sec-Fetch-Site");
        if (site != "none" && site != "same-origin")
            return refused(403, "origem não permitida");
    }
    // /healthz needs no token, but it has already passed the host and origin checks.
    if (head.path != "/healthz" && !tokenMatches(rules.token, head.get_header_value("X-Explorer-Token")))
        return refused(403, "token inválido");
    const Router::Route* route = router.find(head.path);
    if (!route)
        return { std::nullopt, false }; // 404, whatever the body
    const std::string length = head.get_header_value("Content-Length");
    // A missing length, "0" and "000" all mean no body; any other text counts as one.
    const bool carriesBody = head.has_header("Transfer-Encoding") || length.find_first_not_of("0") != std::string::npos;
    if (head.method == "POST" && carriesBody) {
        const std::string type = head.get_header_value("Content-Type");
        const std::string_view media = std::string_view(type).substr(0, type.find(';'));
        // Parameters after ";" and leading spaces are ignored, so "application/json;
        // charset=utf-8" passes. The blank test comes first because substr would throw on npos.
        if (media.find_first_not_of(' ') == std::string_view::npos
            || media.substr(media.find_first_not_of(' '), 16) != "application/json")
            return refused(415, "Content-Type deve ser application/json");
    }
    return { std::nullopt, route->body == Body::read };
}

// Looks the route up again because admit lets unknown paths through; the 404 is written here.
void serve(const Router& router, const httplib::Request& req, httplib::Response& res)
{
    const Router::Route* route = router.find(req.path);
    if (!route) {
        res.status = 404;
        res.body = "404 page not found\n";
        res.set_header("Content-Type", "text/plain; charset=utf-8");
        return;
    }
    route->handler(req, res);
}

// Both lambdas keep a reference to router, so it must outlive the server; the rules are moved into
// the gate.
void installRouter(HttpServer& server, const Router& router, AccessRules rules)
{
    server.setGate(
        [&router, rules = std::move(rules)](const httplib::Request& head) { return admit(router, rules, head); });
    server.setHandler([&router](const httplib::Request& req, httplib::Response& res) { serve(router, req, res); });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string message = "erro interno";
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        writeError(res, 500, message);
    });
    // Answers httplib produces by itself (a request it cannot parse).
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // httplib also calls this for error statuses that a handler set on purpose, so an answer
        // that already has a body is left alone.
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        writeError(res, res.status, "requisição inválida");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

} // namespace engine
