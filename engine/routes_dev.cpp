#include "routes_dev.h"

#include "cleanup.h"
#include "docker.h"
#include "simulators.h"

namespace engine {

namespace {

void writeFreed(httplib::Response& res, const DockerResult& r)
{
    if (r.status != 200) {
        writeError(res, r.status, r.error);
        return;
    }
    std::string out = "{\"freedBytes\":";
    appendJSONInt(out, r.freedBytes);
    writeJSON(res, 200, out + "}");
}

void handleDockerUsage(const httplib::Request&, httplib::Response& res)
{
    std::string out;
    appendJSON(out, GetDockerUsage(homeFolder()));
    writeJSON(res, 200, std::move(out));
}

void handleInventory(const httplib::Request&, httplib::Response& res)
{
    std::string out;
    appendJSON(out, GetDockerInventory());
    writeJSON(res, 200, std::move(out));
}

void handleReset(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    const auto confirm = body ? body->find("confirm") : Json::const_iterator();
    if (!body || confirm == body->end() || !confirm->is_boolean() || !confirm->get<bool>()) {
        writeError(res, 400, "envie {\"confirm\":true}");
        return;
    }
    writeFreed(res, ResetDiskImage(homeFolder()));
}

void handleRuntimes(const httplib::Request&, httplib::Response& res)
{
    const auto list = ListRuntimes();
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += ',';
        appendJSON(out, list[i]);
    }
    writeJSON(res, 200, out + "]");
}

void handleDeleteRuntime(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    const auto id = body ? body->find("identifier") : Json::const_iterator();
    if (!body || (id != body->end() && !id->is_string() && !id->is_null())) {
        writeError(res, 400, "json inválido");
        return;
    }
    const std::string identifier = id != body->end() && id->is_string() ? id->get<std::string>() : "";
    if (const std::string error = DeleteRuntime(identifier); !error.empty())
        writeError(res, 500, error);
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
        post(limited(1, [](const httplib::Request&, httplib::Response& res) { writeFreed(res, PruneDocker()); })));
    router.handle("/api/v1/docker/reset", post(limited(1, handleReset)), Body::read);
    router.handle("/api/v1/simulators/runtimes", limited(kToolRuns, handleRuntimes));
    router.handle("/api/v1/simulators/runtimes/delete", post(limited(1, handleDeleteRuntime)), Body::read);
}

} // namespace engine
