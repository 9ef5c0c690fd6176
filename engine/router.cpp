/*
 * Builds the table of paths and handlers: health, listing, usage and sizes are added here, then
 * registerCleanup() and registerDev() receive the same router for their own routes.
 */
#include "api.h"
#include "routes_cleanup.h"
#include "routes_dev.h"
#include "scan.h"
#include "sizes.h"

namespace engine {

Router NewHandler()
{
    Router router;
    router.handle("/healthz", [](const httplib::Request&, httplib::Response& res) {
        writeJSON(res, 200, std::string("{\"status\":\"ok\"}"));
    });
    router.handle("/api/v1/list", handleList);
    router.handle("/api/v1/usage", handleUsage);
    router.handle("/api/v1/sizes", handleSizes);
    registerCleanup(router);
    registerDev(router);
    return router;
}

} // namespace engine
