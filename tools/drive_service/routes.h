#pragma once
// The stand-in's routes: the accounts service ("/entrar", "/sso/native/token",
// "/sso/workspaces"), the drive service ("/api/v1/…") and the test control routes
// ("/_control/…") that shape the cloud, the accounts and the faults.

#include "faults.h"
#include "store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace drive_service {

struct Config {
    std::string email = "teste@pellara.tech";
    bool autoSignIn = false; // "/entrar" signs in without a click
    nlohmann::json workspaces = nlohmann::json::array(); // the "/sso/workspaces" answer
    std::set<std::string> forbidden; // workspace ids answered 403
    std::string checksumCase = "lower"; // lower, upper, mixed, absent
    bool showTrashed = false; // listings include trashed items with is_trashed
    std::int64_t quotaBytes = -1; // uploads beyond it answer 507
    std::string tokenAnswer = "normal"; // normal, empty, missing
    std::set<std::string> tokens; // valid session tokens
    std::map<std::string, std::set<std::string>> aiExcluded; // workspace id -> item ids
};

struct Service {
    explicit Service(std::string folder)
        : store(std::move(folder))
    {
    }
    Store store;
    Faults faults;
    std::mutex mutex; // guards config and codes
    Config config;
    struct Grant {
        std::string challenge, redirectUri, email;
    };
    std::map<std::string, Grant> codes;
};

void applyConfig(Service& service, const nlohmann::json& j);
void installRoutes(httplib::Server& server, Service& service);

} // namespace drive_service
