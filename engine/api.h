#pragma once
// The engine's HTTP surface: the router, the response writer, request checks and the
// `path` rule shared by every route.
//
// Wire conventions
// - Every answer is compact JSON with keys in a fixed order, followed by one "\n". Error
//   bodies are {"error":"..."}; "<", ">" and "&" inside strings are written \u003c, \u003e
//   and \u0026.
// - File names are bytes. A byte that is not part of valid UTF-8 is written as the lone
//   surrogate escape \udcXX (code point U+DC00 + byte, the "surrogateescape" convention),
//   so every name survives the trip. Such a path comes back in the `path` query as the
//   raw bytes, percent-encoded (%FF); in a JSON body the same \udcXX escape is accepted.
// - Access: every route but "/healthz" needs the header X-Explorer-Token equal to the
//   process's EXPLORER_TOKEN (an unset or empty token refuses them all). Host must be
//   127.0.0.1:PORT or localhost:PORT, given once; an Origin header or a cross-site Sec-Fetch-Site is
//   refused. All of these answer 403.
// - A POST carrying a body must say Content-Type: application/json, else 415.
// - All of the above are checked on the header section, before any body byte is read. Only
//   routes that read a body keep it (up to 1 MiB, else 413); for the others it is dropped as
//   it arrives.
// - Every method reaches the router; unknown paths answer 404 with a plain-text body.
// - Answers are never compressed, whatever the request's Accept-Encoding says.

#include "common/lexical_path.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http_server.h"

namespace engine {

using Json = nlohmann::ordered_json;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Largest POST body a handler decodes; a longer one fails decoding.
inline constexpr size_t kMaxBody = 65536;

// The hand-written encoder, for the listing (far larger than any other answer) and the
// encoder below. Appends `text` as a JSON string literal (with the escapes described above).
void appendJSONString(std::string& out, std::string_view text);
void appendJSONInt(std::string& out, long long value);
void appendJSONDouble(std::string& out, double value);
inline void appendJSONBool(std::string& out, bool value)
{
    out += value ? "true" : "false";
}

// Compact encoding of a value (strings through appendJSONString): how answers made from the
// records' `toJson` are written.
std::string encodeJSON(const Json& value);

// Sets Content-Type application/json, the status, and the body plus one line feed.
void writeJSON(httplib::Response& res, int status, std::string body);
void writeJSON(httplib::Response& res, int status, const Json& value);
void writeError(httplib::Response& res, int status, std::string_view message);
void writeOK(httplib::Response& res);

// Lexical clean of an absolute path: repeated "/", "." and ".." resolved, trailing "/" dropped.
using common::cleanLexical;
// The first `path` query value, when it is absolute and free of NUL, cleaned.
std::optional<std::string> cleanPath(const httplib::Request& req);

// Decodes JSON text of any shape, turning \udcXX escapes back into raw bytes.
std::optional<Json> decodeJSON(std::string_view text);
// Decodes a POST body as a JSON object (\udcXX escapes become raw bytes again).
// Empty, malformed, non-object or longer than kMaxBody → nullopt.
std::optional<Json> decodeBody(std::string_view body);

// Only "POST" reaches `handler`; anything else answers 405 {"error":"use POST"}.
Handler post(Handler handler);
// At most `most` requests run `handler` at once; the others answer 503 at once, so requests
// kept waiting by a tool hold only a few of the workers.
Handler limited(size_t most, Handler handler);
// How many requests of one route that reads what tools report run at once.
inline constexpr size_t kToolRuns = 4;

// Whether a route's handler reads the request body.
enum class Body { ignored, read };

// Exact-path router.
class Router {
public:
    struct Route {
        Handler handler;
        Body body = Body::ignored;
    };
    void handle(const std::string& path, Handler handler, Body body = Body::ignored)
    {
        _routes[path] = { std::move(handler), body };
    }
    const Route* find(const std::string& path) const;

private:
    std::map<std::string, Route> _routes;
};

struct AccessRules {
    std::string token; // empty: every route but /healthz refused
    int port = 0;
};

// Builds the full route table.
Router NewHandler();
// The access rules and the body's media type, on a request's header section; and whether
// its route keeps the body.
Admission admit(const Router& router, const AccessRules& rules, const httplib::Request& head);
// Dispatches an admitted request (404 plain text when no route matches).
void serve(const Router& router, const httplib::Request& req, httplib::Response& res);
// Wires `router` into `server` with the access rules and the engine's error bodies.
void installRouter(HttpServer& server, const Router& router, AccessRules rules);

} // namespace engine
