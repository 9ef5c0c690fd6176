/*
 * Answers the HTTP routes for Docker disk use, simulator runtimes and Android devices. A handler
 * decodes the body where it needs one, calls one function of docker, simulators or android, and
 * turns the result into JSON or an error reply. registerDev binds the handlers to their paths:
 * those that change something are wrapped in post and a limit of one, and those that take
 * arguments ask the router for the body with Body::read. The handlers keep no state between
 * requests.
 */
#include "routes_dev.h"

#include "cleanup.h"
#include "android.h"
#include "docker.h"
#include "simulators.h"

namespace engine {

namespace {

void writeFreed(httplib::Response& res, const DockerResult& r)
{
    // Any status but 200 goes out as the HTTP status together with the result's own text, so
    // freedBytes is reported only for an action that succeeded.
    if (r.status != 200) {
        writeError(res, r.status, r.error);
        return;
    }
    writeJSON(res, 200, Json { { "freedBytes", r.freedBytes } });
}

void handleDockerUsage(const httplib::Request&, httplib::Response& res)
{
    writeJSON(res, 200, toJson(GetDockerUsage(homeFolder())));
}

void handleInventory(const httplib::Request&, httplib::Response& res)
{
    writeJSON(res, 200, toJson(GetDockerInventory(homeFolder())));
}

void handleReset(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    // With no body there is nothing to search, so confirm is a default iterator, and the test
    // below must rule out !body before it compares or reads it. {"confirm":true} passes; {} and
    // {"confirm":1} get 400.
    const auto confirm = body ? body->find("confirm") : Json::const_iterator();
    if (!body || confirm == body->end() || !confirm->is_boolean() || !confirm->get<bool>()) {
        writeError(res, 400, "envie {\"confirm\":true}");
        return;
    }
    writeFreed(res, ResetDiskImage(homeFolder()));
}

void handleRuntimes(const httplib::Request&, httplib::Response& res)
{
    Json list = Json::array();
    for (const SimRuntime& r : ListRuntimes())
        list.push_back(toJson(r));
    writeJSON(res, 200, list);
}

void handleDeleteRuntime(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    const auto id = body ? body->find("identifier") : Json::const_iterator();
    if (!body || (id != body->end() && !id->is_string() && !id->is_null())) {
        writeError(res, 400, "json inválido");
        return;
    }
    // A missing or null identifier becomes an empty string, which DeleteRuntime refuses, so that
    // request ends as 500 and not as the 400 above.
    const std::string identifier = id != body->end() && id->is_string() ? id->get<std::string>() : "";
    if (const std::string error = DeleteRuntime(identifier); !error.empty())
        writeError(res, 500, error);
    else
        writeOK(res);
}

void handleTrashDevice(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    const auto name = body ? body->find("name") : Json::const_iterator();
    if (!body || name == body->end() || !name->is_string()) {
        writeError(res, 400, "json inválido");
        return;
    }
    const AndroidResult r = TrashDevice(homeFolder(), name->get<std::string>());
    if (r.status != 200)
        writeError(res, r.status, r.error);
    else
        writeOK(res);
}

} // namespace

void registerDev(Router& router)
{
    // Each route runs tools, which may hang until their time limit: a few run at once, one
    // for those that change something.
    router.handle("/api/v1/docker/usage", limited(kToolRuns, handleDockerUsage));
    router.handle("/api/v1/docker/inventory", limited(kToolRuns, handleInventory));
    router.handle("/api/v1/docker/prune",
        post(limited(1, [](const httplib::Request&, httplib::Response& res) {
            writeFreed(res, PruneDocker(homeFolder()));
        })));
    router.handle("/api/v1/docker/build-cache/prune",
        post(limited(1, [](const httplib::Request&, httplib::Response& res) {
            writeFreed(res, PruneBuildCache(homeFolder()));
        })));
    // handleReset needs the body for its confirm field; the two prune routes above take no
    // arguments and ignore the request.
    router.handle("/api/v1/docker/reset", post(limited(1, handleReset)), Body::read);
    router.handle("/api/v1/simulators/runtimes", limited(kToolRuns, handleRuntimes));
    router.handle("/api/v1/simulators/runtimes/delete", post(limited(1, handleDeleteRuntime)), Body::read);
    router.handle("/api/v1/simulators/android", limited(kToolRuns, [](const httplib::Request&, httplib::Response& res) {
        writeJSON(res, 200, toJson(ListAndroid(homeFolder())));
    }));
    router.handle("/api/v1/simulators/android/delete", post(limited(1, handleTrashDevice)), Body::read);
}

} // namespace engine
