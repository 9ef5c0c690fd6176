/*
 * Answers the cleanup and disk routes. The list of targets is built afresh from the home folder in
 * each cleanup request, and clients refer to it: a scan names a target's id, a removal gives a
 * path that SafeToRemove() must accept against the list. The Flatpak folder is a special case in
 * the three cleanup handlers: they ask which apps are installed and hide or refuse the data of
 * those apps, or of every app when flatpak gives no answer.
 */
#include "routes_cleanup.h"

#include <optional>
#include <set>

#include "cleanup.h"
#include "common/trash.h"
#include "disk.h"

namespace engine {

namespace {

template <class T> Json jsonList(const std::vector<T>& list)
{
    // Starting from an array makes an empty list come out as [] and not null.
    Json out = Json::array();
    for (const T& item : list)
        out.push_back(toJson(item));
    return out;
}

// The Flatpak apps installed now; nullopt when flatpak cannot tell (then no data is offered).
std::optional<std::set<std::string>> installedApps(const std::string& home)
{
    return installedFlatpakApps(home, TargetEnv::fromEnvironment());
}

void handleTargets(const httplib::Request&, httplib::Response& res)
{
    const std::string home = homeFolder();
    std::vector<CleanupTarget> targets = Targets(home);
    // The Flatpak data folder is offered only while it holds data of a removed app.
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        if (it->id != kFlatpakTarget)
            continue;
        const auto installed = installedApps(home);
        // `!installed` comes first so that an empty optional is not dereferenced. erase()
        // invalidates `it`, and the break below keeps the loop from advancing it.
        if (!installed || flatpakLeftovers(it->path, *installed).empty())
            targets.erase(it);
        break;
    }
    writeJSON(res, 200, jsonList(targets));
}

void handleScan(const httplib::Request& req, httplib::Response& res)
{
    const std::string id = req.get_param_value("target");
    for (const auto& t : Targets(homeFolder())) {
        if (t.id != id)
            continue;
        ScanResult scan = ScanTarget(t.path);
        if (t.id == kFlatpakTarget && scan.error.empty()) {
            const auto installed = installedApps(homeFolder());
            // Without an answer from flatpak every item is dropped, so the client gets an empty
            // list with status 200.
            std::erase_if(scan.items, [&](const Item& item) { return !installed || installed->count(item.name); });
        }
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
    // A JSON null counts as an absent key. The pointer returned leads into `body`, which has to
    // outlive it.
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
    // A missing path is passed as empty text. Once accepted, the steps below work with `inside`
    // and never go back to the path in the request.
    if (auto refusal = SafeToRemove(path ? path->get<std::string>() : "", Targets(home), &inside, home)) {
        writeError(res, 403, *refusal);
        return;
    }
    if (inside.targetId == kFlatpakTarget) {
        // The app's own folder is the first element below the target.
        const std::string rest = inside.path.substr(inside.target.size() + 1);
        // With target "/h/app" and path "/h/app/org.a/cache", the +1 above skips the slash, `rest`
        // is "org.a/cache" and `app` is "org.a".
        const std::string app = rest.substr(0, rest.find('/'));
        const auto installed = installedApps(home);
        if (!installed) {
            writeError(res, 403, "o flatpak não disse quais apps estão instalados; remoção recusada");
            return;
        }
        if (installed->count(app)) {
            writeError(res, 403, inside.path + " pertence a um app Flatpak instalado; remoção recusada");
            return;
        }
    }
    // Only a `permanent` of true deletes for good; absent, null or false moves to the trash.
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
        writeJSON(res, 200, list.anyLine ? jsonList(*list.disks) : Json());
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
