/*
 * Serves the sign-in, drive and control routes over one shared Service. Sign-in hands out a
 * one-use code that the token route trades for a session token; drive routes pass through admit,
 * which picks a fault and checks token and workspace before the handler touches the store. Faults
 * that replace the answer act in admit, while those that spoil a real answer travel in DriveCall
 * until the answer is built. Control routes skip those checks and change settings, faults and
 * stored items directly. service.mutex guards the settings and the codes; handlers work on a copy
 * of the settings.
 */
#include "routes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace drive_service {

namespace {

using json = nlohmann::json;

// Base64 with the URL alphabet and no padding: three bytes give four characters, a last pair gives
// three and a last single byte two. The single byte "M" (77) shifts to indexes 19 and 16, so it
// comes out as "TQ".
std::string base64Url(const unsigned char* data, size_t length)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < length because length - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < length; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (length - i == 1) {
        const unsigned v = data[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
    } else if (length - i == 2) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
    }
    return out;
}

// The S256 challenge of PKCE: the verifier's SHA-256 in unpadded base64url. Its 32 bytes become 43
// characters, and the token route compares that text with the challenge stored at sign-in.
std::string challengeOf(const std::string& verifier)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return base64Url(digest, length);
}

// The size is in random bytes, not characters: 24 bytes come out as 32 characters, which can stand
// in a URL without escaping.
std::string randomText(int bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    return base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// JSON leaves uncompressed: httplib would compress it with brotli for any client that names br
// (Qt does), which costs this loopback stand-in far more CPU than the bytes it saves. httplib
// sends a body of known length from a provider as it is.
void sendJson(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    // httplib calls the provider after the handler has returned, so the lambda shares ownership of
    // the text instead of referring to a local.
    auto text = std::make_shared<std::string>(body.dump());
    res.set_content_provider(
        text->size(), "application/json", [text](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(text->data() + offset, length);
        });
}

json parseBody(const httplib::Request& req)
{
    // The false turns parse errors into a discarded value, so bad syntax and valid JSON of another
    // type, such as an array, end in the same exception. The drive and control wrappers answer it
    // with 400.
    auto body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw std::invalid_argument("body is not a JSON object");
    return body;
}

// Answers with `body` cut in half and the connection closed.
void dropMidBody(httplib::Response& res, std::string body, const char* type)
{
    auto shared = std::make_shared<std::string>(std::move(body));
    // The announced length must exceed what is sent, or the client would take the answer as
    // complete. A 10-byte body announces 10 and sends 5; an empty one announces 2 and sends
    // nothing.
    const size_t length = std::max<size_t>(shared->size(), 2);
    res.set_content_provider(length, type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0)
            sink.write(shared->data(), shared->size() / 2);
        // Returning false makes httplib give up on the body and close the connection before the
        // announced length is reached.
        return false;
    });
}

// Answers `status` with a chunked body of `bytes` filler bytes, as fast as the client takes them.
void flood(httplib::Response& res, int status, std::int64_t bytes, Faults& faults)
{
    static const std::string block(64 * 1024, 'x');
    // The provider is called once per block after this function has returned, so the remaining
    // count lives on the heap. The reference to faults must stay valid until the body ends.
    auto left = std::make_shared<std::int64_t>(bytes);
    res.status = status;
    res.set_chunked_content_provider("application/octet-stream", [left, &faults](size_t, httplib::DataSink& sink) {
        if (*left <= 0) {
            sink.done();
            return true;
        }
        // The last block is cut to what remains: 100000 bytes leave as 65536 and then 34464.
        const size_t n = size_t(std::min<std::int64_t>(*left, std::int64_t(block.size())));
        if (!sink.write(block.data(), n))
            return false;
        // Counted only after the write succeeded, so a client that hangs up early leaves the total
        // at the blocks written before.
        faults.flooded(std::int64_t(n));
        *left -= std::int64_t(n);
        return true;
    });
}

// Converts from network byte order so the result compares with httplib's port numbers. Other
// address families give -1, which matches no real port.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Shuts down the connection that carried `req`, so that no answer to it reaches the client:
// the request was carried out and its answer is lost.
void loseAnswer(const httplib::Request& req)
{
    std::error_code error;
    // The request does not expose its socket, so the search goes through the descriptors this
    // process has open. With the error argument, a folder that cannot be opened gives an empty
    // loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local {}, peer {};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // Passes over descriptors that are not connected sockets: files fail the first call and
        // the listening socket, having no peer, fails the second.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        // Accepted connections share the server's port, so the client's port is needed to tell
        // them apart. shutdown ends the traffic but leaves the descriptor open for httplib to
        // close; closing it here could let its number be reused under httplib.
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port)
            ::shutdown(fd, SHUT_RDWR);
    }
}

// Faults answered before the route does anything: true when the answer is made. A slow fault
// waits and lets the route go on.
bool answeredByFault(const std::optional<Fault>& fault, httplib::Response& res, Faults& faults)
{
    if (!fault)
        return false;
    switch (fault->kind) {
    case FaultKind::slow:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        return false;
    case FaultKind::error500:
        sendJson(res, 500, { { "success", false }, { "error", "falha injetada" } });
        return true;
    case FaultKind::unauthorized:
        sendJson(res, 401, { { "success", false }, { "error", "sessão inválida" } });
        return true;
    case FaultKind::full:
        sendJson(res, 507, { { "success", false }, { "error", "sem espaço" } });
        return true;
    case FaultKind::redirect:
        res.status = fault->status ? fault->status : 302;
        res.set_header("Location", fault->location);
        res.set_content("movido", "text/plain; charset=utf-8");
        return true;
    case FaultKind::flood:
        flood(res, fault->status ? fault->status : 200, fault->bytes, faults);
        return true;
    // Drop, corrupt and lose need the route's real result, so the route runs and the fault is
    // applied when its answer is built.
    default:
        return false;
    }
}

// Stores the challenge, redirect address and e-mail under a new code, then adds the code and state
// to the address. An address that already has a query gets "&", otherwise "?". It takes
// service.mutex itself, so callers come in without holding it.
std::string redirectWithCode(Service& service, const std::string& redirectUri, const std::string& state,
    const std::string& challenge, const std::string& email)
{
    const std::string code = randomText(24);
    {
        std::lock_guard lock(service.mutex);
        service.codes[code] = { challenge, redirectUri, email };
    }
    return redirectUri + (redirectUri.find('?') == std::string::npos ? "?" : "&") + "code=" + code
        + "&state=" + httplib::detail::encode_query_param(state);
}

// rfind from position 0 tests only the start of the text. The colon in each prefix means an
// address without an explicit port is refused.
bool loopbackRedirect(const std::string& uri)
{
    return uri.rfind("http://127.0.0.1:", 0) == 0 || uri.rfind("http://localhost:", 0) == 0;
}

// Fits text and attribute values in double quotes, as signInPage writes them; a single quote
// passes unchanged. One pass over the input keeps the entities it adds from being escaped again.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void signInPage(Service& service, const httplib::Request& req, httplib::Response& res)
{
    const std::string redirectUri = req.get_param_value("redirect_uri");
    const std::string state = req.get_param_value("state");
    const std::string challenge = req.get_param_value("code_challenge");
    if (!loopbackRedirect(redirectUri) || state.empty() || challenge.empty()) {
        res.status = 400;
        res.set_content("pedido de login incompleto", "text/plain; charset=utf-8");
        return;
    }
    // The settings are copied so that the lock is released before redirectWithCode takes it again.
    Config config;
    {
        std::lock_guard lock(service.mutex);
        config = service.config;
    }
    if (config.autoSignIn) {
        res.set_redirect(redirectWithCode(service, redirectUri, state, challenge, config.email));
        return;
    }
    std::string page = "<!doctype html><meta charset=utf-8><title>Entrar</title>"
                       "<form method=post action=/entrar>"
                       "<label>E-mail <input name=email value=\""
        + htmlEscape(config.email) + "\"></label>";
    // The server keeps nothing between showing the form and its submission: the hidden fields
    // carry the request over to the POST route, which reads them by the same names.
    for (const auto& [key, value] :
        { std::pair { "redirect_uri", redirectUri }, { "state", state }, { "code_challenge", challenge } })
        page += std::string("<input type=hidden name=") + key + " value=\"" + htmlEscape(value) + "\">";
    page += "<button>Entrar</button></form>";
    res.set_content(page, "text/html; charset=utf-8");
}

// Builds an item as the drive routes show it. Folders carry no checksum, and neither do files when
// the setting is "absent"; is_trashed appears only when trashed items are shown.
json itemJson(const Item& item, const Config& config, bool wrongChecksum)
{
    json j = { { "id", item.id }, { "name", item.name }, { "type", item.folder ? "folder" : "file" },
        { "size_bytes", item.size }, { "created_at", isoTime(item.createdMs) },
        { "updated_at", isoTime(item.updatedMs) } };
    if (!item.folder && config.checksumCase != "absent") {
        std::string sum = wrongChecksum ? std::string(64, '0') : item.checksum;
        // "mixed" decides by the last character of the id, so an item keeps its case from one
        // listing to the next: an id ending in 7 gets upper case, one ending in 4 lower. The id
        // must not be empty.
        const bool upper
            = config.checksumCase == "upper" || (config.checksumCase == "mixed" && (item.id.back() - '0') % 2 == 1);
        if (upper)
            for (char& c : sum)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        j["checksum_sha256"] = sum;
    }
    if (config.showTrashed)
        j["is_trashed"] = item.trashed;
    return j;
}

// What admit found out about one request, handed on to its handler. The settings are a copy, so a
// change through the control route does not affect a request halfway. The request pointer is good
// only while the handler runs.
struct DriveCall {
    const httplib::Request* request = nullptr;
    std::string workspace;
    Config config;
    std::optional<Fault> fault;
};

// Shared front of every drive route: faults, the session token and the workspace. Returns
// false when the answer is already made.
bool admit(Service& service, const httplib::Request& req, httplib::Response& res, DriveCall& call)
{
    call.request = &req;
    // The fault is picked before the token is checked, so requests that end in 401 or 403 also
    // count and use up rules.
    call.fault = service.faults.next(req.method, req.path);
    if (answeredByFault(call.fault, res, service.faults))
        return false;
    {
        std::lock_guard lock(service.mutex);
        call.config = service.config;
    }
    if (!call.config.tokens.count(req.get_header_value("X-Auth-Token"))) {
        sendJson(res, 401, { { "success", false }, { "error", "sessão inválida" } });
        return false;
    }
    call.workspace = req.has_header("X-Workspace-ID") ? req.get_header_value("X-Workspace-ID") : "personal";
    bool known = call.workspace == "personal";
    for (const auto& ws : call.config.workspaces) {
        // Workspace ids may be JSON strings or numbers. dump on a string would keep its quotes, so
        // only other types go through it: both "7" and 7 match the header ws_corp_7.
        const std::string id = ws.at("id").is_string() ? ws.at("id").get<std::string>() : ws.at("id").dump();
        known = known || call.workspace == "ws_corp_" + id;
    }
    // The forbidden set is compared with the whole header value, so an entry must read ws_corp_7,
    // not 7. "personal" can be forbidden too.
    if (!known || call.config.forbidden.count(call.workspace)) {
        sendJson(res, 403, { { "success", false }, { "error", "sem acesso" } });
        return false;
    }
    return true;
}

// Handlers call this after their work on the store, so a lost or cut answer leaves the change in
// place. For lose, the connection is shut down first and the normal answer is then written to a
// dead socket.
void answer(httplib::Response& res, const DriveCall& call, const json& body)
{
    if (call.fault && call.fault->kind == FaultKind::lose)
        loseAnswer(*call.request);
    if (call.fault && call.fault->kind == FaultKind::drop)
        dropMidBody(res, body.dump(), "application/json");
    else
        sendJson(res, 200, body);
}

// An item of another workspace gets the same 404 as one that does not exist. When the result is
// empty the answer is already set, so the caller must return without writing another.
std::optional<Item> ownItem(Service& service, const DriveCall& call, const std::string& id, httplib::Response& res)
{
    auto item = service.store.find(id);
    if (!item || item->workspace != call.workspace) {
        sendJson(res, 404, { { "success", false }, { "error", "item não encontrado" } });
        return std::nullopt;
    }
    return item;
}

// A missing key and a null both give "", the parent value the listing uses for the top level. A
// value that is not a string throws, which ends as 400.
std::string parentField(const json& body, const char* key)
{
    if (!body.contains(key) || body.at(key).is_null())
        return "";
    return body.at(key).get<std::string>();
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&, DriveCall&)>;

// Wraps a handler so that it runs only for admitted requests, and turns its exceptions into 400
// answers. The service is held by reference and must outlive the server's routes; the handler is
// copied.
httplib::Server::Handler drive(Service& service, Handler handler)
{
    return [&service, handler](const httplib::Request& req, httplib::Response& res) {
        DriveCall call;
        if (!admit(service, req, res, call))
            return;
        try {
            handler(req, res, call);
        } catch (const std::exception& e) {
            sendJson(res, 400, { { "success", false }, { "error", e.what() } });
        }
    };
}

// Only turns exceptions into 400 answers: no token, workspace or fault is looked at here. The
// token route uses it too and asks for its fault itself.
httplib::Server::Handler control(std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    return [handler](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const std::exception& e) {
            sendJson(res, 400, { { "error", e.what() } });
        }
    };
}

} // namespace

// Changes only the settings whose keys are present, so a caller can send one at a time. A value of
// the wrong type throws partway, and the settings assigned before it keep their new values.
void applyConfig(Service& service, const json& j)
{
    std::lock_guard lock(service.mutex);
    Config& c = service.config;
    if (j.contains("email"))
        c.email = j.at("email");
    if (j.contains("auto_sign_in"))
        c.autoSignIn = j.at("auto_sign_in");
    if (j.contains("workspaces"))
        c.workspaces = j.at("workspaces");
    if (j.contains("forbidden"))
        c.forbidden = j.at("forbidden").get<std::set<std::string>>();
    if (j.contains("checksum_case"))
        c.checksumCase = j.at("checksum_case");
    if (j.contains("show_trashed"))
        c.showTrashed = j.at("show_trashed");
    if (j.contains("quota_bytes"))
        c.quotaBytes = j.at("quota_bytes");
    if (j.contains("token_answer"))
        c.tokenAnswer = j.at("token_answer");
    // Tokens are added to those already accepted, unlike the other settings, which are replaced.
    // Sessions opened by sign-in therefore survive a later change of settings.
    if (j.contains("tokens"))
        for (const auto& t : j.at("tokens"))
            c.tokens.insert(t.get<std::string>());
    if (j.contains("ai_excluded"))
        c.aiExcluded = j.at("ai_excluded").get<std::map<std::string, std::set<std::string>>>();
    // Runs last, so tokens given in the same body are revoked as well.
    if (j.value("revoke_sessions", false))
        c.tokens.clear();
}

// The handlers keep a reference to service, which must live as long as the server can call them.
void installRoutes(httplib::Server& server, Service& service)
{
    // Accounts service.
    server.Get(
        "/entrar", [&service](const httplib::Request& req, httplib::Response& res) { signInPage(service, req, res); });
    server.Post("/entrar", [&service](const httplib::Request& req, httplib::Response& res) {
        const std::string redirectUri = req.get_param_value("redirect_uri");
        // Checked again because the address comes back from the form as plain client input, not
        // from anything the server remembered.
        if (!loopbackRedirect(redirectUri)) {
            res.status = 400;
            return;
        }
        res.set_redirect(redirectWithCode(service, redirectUri, req.get_param_value("state"),
            req.get_param_value("code_challenge"), req.get_param_value("email")));
    });
    server.Post("/sso/native/token", control([&service](const httplib::Request& req, httplib::Response& res) {
        if (answeredByFault(service.faults.next(req.method, req.path), res, service.faults))
            return;
        const json body = parseBody(req);
        const std::string code = body.value("code", "");
        // Held from the lookup to the new token, so two requests with the same code cannot both
        // find it.
        std::lock_guard lock(service.mutex);
        const auto grant = service.codes.find(code);
        // An unknown code, another redirect address and a verifier that does not hash to the
        // stored challenge get the same answer. A failed try leaves the code usable, since it is
        // erased only on success.
        if (grant == service.codes.end() || grant->second.redirectUri != body.value("redirect_uri", "")
            || challengeOf(body.value("code_verifier", "")) != grant->second.challenge) {
            sendJson(res, 400, { { "error", "código inválido" } });
            return;
        }
        // Copied first, because erasing the code destroys the entry that holds it.
        const std::string email = grant->second.email;
        service.codes.erase(grant); // one use
        const std::string token = "sess_" + randomText(24);
        service.config.tokens.insert(token);
        json answer = { { "email", email } };
        // The token is already registered whatever the answer says. "empty" returns it as an empty
        // text, and a value other than these two leaves the field out.
        if (service.config.tokenAnswer == "normal")
            answer["token"] = token;
        else if (service.config.tokenAnswer == "empty")
            answer["token"] = "";
        sendJson(res, 200, answer);
    }));
    // Checks the token itself instead of going through admit, because a client asks here which
    // workspaces exist before it can name one.
    server.Get("/sso/workspaces", [&service](const httplib::Request& req, httplib::Response& res) {
        if (answeredByFault(service.faults.next(req.method, req.path), res, service.faults))
            return;
        std::lock_guard lock(service.mutex);
        if (!service.config.tokens.count(req.get_header_value("X-Auth-Token"))) {
            sendJson(res, 401, { { "error", "sessão inválida" } });
            return;
        }
        sendJson(res, 200, service.config.workspaces);
    });

    // Drive service.
    server.Get("/api/v1/items", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
        const std::string parent = req.get_param_value("parent_id");
        // An empty parent lists the top level and has no item to look up.
        if (!parent.empty() && !ownItem(service, call, parent, res))
            return;
        json items = json::array();
        const bool wrong = call.fault && call.fault->kind == FaultKind::corrupt;
        for (const Item& item : service.store.children(call.workspace, parent, call.config.showTrashed))
            items.push_back(itemJson(item, call.config, wrong));
        answer(res, call, { { "success", true }, { "data", items } });
    }));
    server.Get(
        R"(/api/v1/files/([^/]+)/download)", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
            const auto item = ownItem(service, call, req.matches[1], res);
            if (!item)
                return;
            auto bytes = service.store.content(item->id);
            if (item->folder || !bytes) {
                sendJson(res, 404, { { "success", false }, { "error", "não é um arquivo" } });
                return;
            }
            if (call.fault && call.fault->kind == FaultKind::corrupt) {
                // XOR with a non-zero value is sure to change the byte: "A" (0x41) becomes 0x14
                // and the length stays the same. An empty file has no byte to change, so it gets
                // one.
                if (bytes->empty())
                    *bytes = "x";
                else
                    (*bytes)[0] = char((*bytes)[0] ^ 0x55);
            }
            if (call.fault && call.fault->kind == FaultKind::drop)
                dropMidBody(res, *bytes, "application/octet-stream");
            else
                res.set_content(*bytes, "application/octet-stream");
        }));
    server.Get("/api/v1/ai/exclusions", drive(service, [](const auto&, auto& res, DriveCall& call) {
        json ids = json::array();
        const auto found = call.config.aiExcluded.find(call.workspace);
        // A workspace without an entry answers with an empty list, not an error.
        if (found != call.config.aiExcluded.end())
            for (const std::string& id : found->second)
                ids.push_back(id);
        answer(res, call, { { "success", true }, { "data", ids } });
    }));
    server.Post("/api/v1/files/upload", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
        // The name and the parent arrive as multipart parts like the file itself, so they are read
        // with get_file_value rather than as parameters.
        if (!req.has_file("file") || !req.has_file("file_name"))
            throw std::invalid_argument("multipart without file or file_name");
        const std::string name = req.get_file_value("file_name").content;
        const std::string parent = req.has_file("parent_id") ? req.get_file_value("parent_id").content : "";
        const std::string& bytes = req.get_file_value("file").content;
        // A negative quota means no limit. Filling it exactly is allowed: with a quota of 100 and
        // 60 used, 40 bytes fit and 41 are refused.
        if (call.config.quotaBytes >= 0
            && service.store.usedBytes() + std::int64_t(bytes.size()) > call.config.quotaBytes) {
            sendJson(res, 507, { { "success", false }, { "error", "sem espaço" } });
            return;
        }
        if (name.empty() || name.find('/') != std::string::npos)
            throw std::invalid_argument("bad file_name");
        const Item item = service.store.addFile(call.workspace, parent, name, bytes);
        answer(res, call, { { "success", true }, { "data", itemJson(item, call.config, false) } });
    }));
    server.Post("/api/v1/items/folders", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
        const json body = parseBody(req);
        const std::string name = body.at("name");
        if (name.empty() || name.find('/') != std::string::npos)
            throw std::invalid_argument("bad name");
        const Item item = service.store.addFolder(call.workspace, parentField(body, "parent_id"), name);
        answer(res, call, { { "success", true }, { "data", itemJson(item, call.config, false) } });
    }));
    server.Patch(
        R"(/api/v1/items/([^/]+)/rename)", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
            const json body = parseBody(req);
            // The item is looked up before the name is judged, so a bad name on an unknown item
            // gets 404, not 400.
            if (!ownItem(service, call, req.matches[1], res))
                return;
            const std::string name = body.at("new_name");
            if (name.empty() || name.find('/') != std::string::npos)
                throw std::invalid_argument("bad new_name");
            service.store.rename(req.matches[1], name);
            answer(res, call, { { "success", true } });
        }));
    server.Patch(
        R"(/api/v1/items/([^/]+)/move)", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
            const json body = parseBody(req);
            if (!ownItem(service, call, req.matches[1], res))
                return;
            // Leaving out new_parent_id, or sending null, moves the item to the top level.
            service.store.move(req.matches[1], parentField(body, "new_parent_id"));
            answer(res, call, { { "success", true } });
        }));
    server.Post(
        R"(/api/v1/items/([^/]+)/trash)", drive(service, [&service](const auto& req, auto& res, DriveCall& call) {
            if (!ownItem(service, call, req.matches[1], res))
                return;
            service.store.trash(req.matches[1]);
            answer(res, call, { { "success", true } });
        }));

    // Control routes for tests and local trials.
    server.Post("/_control/config", control([&service](const auto& req, auto& res) {
        applyConfig(service, parseBody(req));
        sendJson(res, 200, { { "ok", true } });
    }));
    server.Post("/_control/faults", control([&service](const auto& req, auto& res) {
        // Parsed directly because parseBody refuses arrays, and this route takes either one rule
        // or a list. Rules are added one by one, so those before an invalid one stay active
        // although the answer is 400.
        const json body = json::parse(req.body);
        for (const json& rule : body.is_array() ? body : json::array({ body }))
            service.faults.add(faultFromJson(rule));
        sendJson(res, 200, { { "ok", true } });
    }));
    server.Delete("/_control/faults", control([&service](const auto&, auto& res) {
        // This also sets the request and flood counts back to zero.
        service.faults.clear();
        sendJson(res, 200, { { "ok", true } });
    }));
    // The count covers requests that asked for a fault: the drive routes, the token route and the
    // workspace list. Sign-in pages and control routes do not add to it.
    server.Get("/_control/requests", control([&service](const auto&, auto& res) {
        sendJson(res, 200, { { "count", service.faults.requests() }, { "flooded_bytes", service.faults.floodedBytes() } });
    }));
    server.Post("/_control/put", control([&service](const auto& req, auto& res) {
        const json body = parseBody(req);
        const std::string ws = body.value("workspace", "personal");
        const std::string path = body.at("path");
        const std::string data = body.value("data", "");
        const auto existing = service.store.atPath(ws, path);
        Item item;
        // Replaces the content of a file already at the path. With "new" set, or when a folder is
        // there, a further item is added under the same name instead.
        if (existing && !existing->folder && !body.value("new", false)) {
            // The version it replaces stays in the trash, as a drive keeps old versions.
            if (const auto old = service.store.content(existing->id)) {
                // The old bytes must be copied into their own item before replaceContent
                // overwrites them. The current file keeps its id for that call, and only the copy
                // goes to the trash.
                const Item version = service.store.addFile(ws, existing->parentId, existing->name, *old);
                service.store.trash(version.id);
            }
            item = service.store.replaceContent(existing->id, data);
        } else {
            // "a/b/c.txt" splits into the folder "a/b" and the name "c.txt"; a path without a
            // slash goes to the top level under its whole text.
            const auto slash = path.rfind('/');
            const std::string parent
                = slash == std::string::npos ? "" : service.store.folderPath(ws, path.substr(0, slash));
            std::optional<std::int64_t> created;
            if (body.contains("created_ms"))
                created = body.at("created_ms").get<std::int64_t>();
            item = service.store.addFile(
                ws, parent, slash == std::string::npos ? path : path.substr(slash + 1), data, created);
        }
        sendJson(res, 200, { { "id", item.id }, { "checksum", item.checksum } });
    }));
    server.Post("/_control/folder", control([&service](const auto& req, auto& res) {
        const json body = parseBody(req);
        sendJson(
            res, 200, { { "id", service.store.folderPath(body.value("workspace", "personal"), body.at("path")) } });
    }));
    // Captured by copy in the handlers below, since this local is gone once installRoutes returns.
    // A path with no item throws, which control answers with 400.
    const auto byPath = [&service](const json& body) {
        const auto item = service.store.atPath(body.value("workspace", "personal"), body.at("path"));
        if (!item)
            throw std::invalid_argument("no item at " + body.at("path").get<std::string>());
        return *item;
    };
    server.Post("/_control/rename", control([&service, byPath](const auto& req, auto& res) {
        const json body = parseBody(req);
        service.store.rename(byPath(body).id, body.at("new_name"));
        sendJson(res, 200, { { "ok", true } });
    }));
    server.Post("/_control/move", control([&service, byPath](const auto& req, auto& res) {
        const json body = parseBody(req);
        const std::string ws = body.value("workspace", "personal");
        service.store.move(byPath(body).id, service.store.folderPath(ws, body.value("to", "")));
        sendJson(res, 200, { { "ok", true } });
    }));
    server.Post("/_control/trash", control([&service, byPath](const auto& req, auto& res) {
        service.store.trash(byPath(parseBody(req)).id);
        sendJson(res, 200, { { "ok", true } });
    }));
    server.Get("/_control/dump", control([&service](const auto& req, auto& res) {
        const std::string ws = req.has_param("workspace") ? req.get_param_value("workspace") : "personal";
        // Only the exact value "1" asks for trashed items; a missing parameter reads as an empty
        // text and counts as no.
        sendJson(res, 200, service.store.dump(ws, req.get_param_value("trashed") == "1"));
    }));
    // Looks the content up by id alone, without a workspace, and answers a bare 404 when the store
    // has none.
    server.Get(R"(/_control/content/([^/]+))", control([&service](const auto& req, auto& res) {
        const auto bytes = service.store.content(req.matches[1]);
        if (!bytes) {
            res.status = 404;
            return;
        }
        res.set_content(*bytes, "application/octet-stream");
    }));
}

} // namespace drive_service
