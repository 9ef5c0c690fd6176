#include "routes_cleanup.h"

#include "cleanup.h"
#include "common/trash.h"
#include "disk.h"

namespace engine {

namespace {

template <class T> Json jsonList(const std::vector<T>& list)
{
    Json out = Json::array();
    for (const T& item : list)
        out.push_back(toJson(item));
    return out;
}

void handleTargets(const httplib::Request&, httplib::Response& res)
{
    writeJSON(res, 200, jsonList(Targets(homeFolder())));
}

void handleScan(const httplib::Request& req, httplib::Response& res)
{
    const std::string id = req.get_param_value("target");
    for (const auto& t : Targets(homeFolder())) {
        if (t.id != id)
            continue;
        ScanResult scan = ScanTarget(t.path);
        if (!scan.error.empty())
            writeError(res, 500, scan.error);
        else
            writeJSON(res, 200, jsonList(scan.items));
        return;
    }
    writeError(res, 404, "alvo desconhecido");
}

void handleRemove(const httplib::Request& req, httplib::Response& res)
{
    const auto body = decodeBody(req.body);
    const auto valueOf = [&](const char* key) -> const Json* {
        if (!body)
            return nullptr;
        const auto it = body->find(key);
        return it == body->end() || it->is_null() ? nullptr : &*it;
    };
    const Json* path = valueOf("path");
    const Json* permanent = valueOf("permanent");
    if (!body || (path && !path->is_string()) || (permanent && !permanent->is_boolean())) {
        writeError(res, 400, "json inválido");
        return;
    }
    const std::string home = homeFolder();
    Inside inside;
    if (auto refusal = SafeToRemove(path ? path->get<std::string>() : "", Targets(home), &inside, home)) {
        writeError(res, 403, *refusal);
        return;
    }
    const RemoveResult r = permanent && permanent->get<bool>() ? removePermanently(inside)
                                                               : MoveToTrash(common::homeTrash(home), inside);
    if (r.status != 200)
        writeError(res, r.status, r.error);
    else
        writeOK(res);
}

void handleDisks(const httplib::Request&, httplib::Response& res)
{
    const DiskList list = ListDisks();
    if (!list.disks)
        writeError(res, 500, list.error);
    else
        writeJSON(res, 200, list.disks->empty() ? Json() : jsonList(*list.disks));
}

} // namespace

void registerCleanup(Router& router)
{
    router.handle("/api/v1/disks", limited(kToolRuns, handleDisks));
    router.handle("/api/v1/cleanup/targets", handleTargets);
    router.handle("/api/v1/cleanup/scan", handleScan);
    router.handle("/api/v1/cleanup/remove", post(handleRemove), Body::read);
}

} // namespace engine
