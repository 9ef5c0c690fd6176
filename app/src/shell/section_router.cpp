/*
 * Binds each section's destination to a factory that the explorer page can call with a context and
 * a parent widget. Some factories are lambdas here, others are functions supplied by the section
 * itself. Registration builds no page and touches no state; that happens when a factory runs.
 */
#include "shell/section_router.h"

#include "drive/widgets/drive_page.h"
#include "explorer/widgets/section_pages.h"

#include "cleanup/cleanup_state.h"
#include "cleanup/widgets/cleanup_page.h"
#include "dev_pages/docker_state.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/docker_page.h"
#include "dev_pages/widgets/simulators_page.h"
#include "env/env_page_state.h"
#include "env/widgets/env_page.h"
#include "servers/widgets/servers_page.h"
#include "space/widgets/space_page.h"

namespace pellara {

void registerSectionPages()
{
    // One line per section page: registerSectionPage(Dest::x, [](const SectionContext& c, QWidget* p) { … });
    registerSectionPage(Dest::cleanup, [](const SectionContext& c, QWidget* p) -> QWidget* {
        // The state is obtained from the engine client, so without a client there is no page and
        // the factory returns null. Callers must accept that for cleanup, docker and simulators.
        return c.client ? new CleanupPage(CleanupState::of(*c.client), p) : nullptr;
    });
    registerSectionPage(Dest::docker, [](const SectionContext& c, QWidget* p) -> QWidget* {
        return c.client ? new DockerPage(DockerState::of(*c.client), p) : nullptr;
    });
    registerSectionPage(Dest::simulators, [](const SectionContext& c, QWidget* p) -> QWidget* {
        return c.client ? new SimulatorsPage(SimulatorsState::of(*c.client), p) : nullptr;
    });
    // This page draws a process-wide state and ignores the context, so it can be built without a
    // client.
    registerSectionPage(Dest::env,
        [](const SectionContext&, QWidget* p) -> QWidget* { return new EnvPage(EnvPageState::instance(), p); });
    registerSectionPage(Dest::servers, makeServersPage);
    registerSectionPage(Dest::space, makeSpacePage);
    registerSectionPage(Dest::drive, drive::makeDrivePage);
}

} // namespace pellara
