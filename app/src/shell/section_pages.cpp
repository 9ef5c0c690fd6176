/*
 * Builds the widget for a chosen sidebar section and hands the explorer page a factory that does
 * so on demand. installSectionPages() gathers the engine client and two callbacks into one
 * context, and the factory passes that context to makeSectionPage() on each call. Pages are thin
 * views over longer-lived state, taken either from a process-wide instance or from the state
 * belonging to the engine client.
 */
#include "shell/section_pages.h"

#include "cleanup/cleanup_state.h"
#include "cleanup/widgets/cleanup_page.h"
#include "dev_pages/docker_state.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/docker_page.h"
#include "dev_pages/widgets/simulators_page.h"
#include "drive/widgets/drive_page.h"
#include "env/env_page_state.h"
#include "env/widgets/env_page.h"
#include "explorer/widgets/explorer_page.h"
#include "servers/servers_state.h"
#include "servers/widgets/servers_page.h"
#include "space/space_state.h"
#include "space/widgets/space_page.h"
#include "trash/trash_page_state.h"
#include "trash/widgets/trash_page.h"

namespace pellara {

// The callbacks are copied into the pages that need them, because the page outlives this call.
QWidget* makeSectionPage(Dest dest, const SectionContext& c, QWidget* p)
{
    // No default: a section without a page here is a -Wswitch warning.
    switch (dest) {
    case Dest::files:
        return nullptr;
    case Dest::drive: {
        drive::DrivePage::Options options;
        options.navigate = c.navigate;
        return new drive::DrivePage(drive::DrivePageState::instance(), std::move(options), p);
    }
    case Dest::servers:
        return new ServersPage(ServersState::instance(), c.openTerminal, p);
    case Dest::space:
        return new SpacePage(SpaceState::instance(), c.navigate, p);
    case Dest::trash:
        return new TrashPage(TrashPageState::instance(), p);
    case Dest::env:
        return new EnvPage(EnvPageState::instance(), p);
    case Dest::cleanup:
        // Cleanup, Docker and simulators find their state through the engine client, so without
        // one they have no page and the caller gets null, as it does for files.
        return c.client ? new CleanupPage(CleanupState::of(*c.client), p) : nullptr;
    case Dest::docker:
        return c.client ? new DockerPage(DockerState::of(*c.client), p) : nullptr;
    case Dest::simulators:
        return c.client ? new SimulatorsPage(SimulatorsState::of(*c.client), p) : nullptr;
    }
    // Reached only by a value outside the cases above; without it the function would end with no
    // result.
    return nullptr;
}

void installSectionPages(ExplorerPage& page)
{
    ExplorerPageState* state = &page.state(); // owned by the page, which owns the factory
    SectionContext context;
    // Read once: the factory keeps this pointer for as long as it exists.
    context.client = page.client();
    context.navigate = [state](const QString& path) { state->navigate(path); };
    context.openTerminal
        = [state](const QString& name, const QString& command) { state->openTerminal(name, command); };
    page.setSectionPages(
        [context = std::move(context)](Dest dest, QWidget* parent) { return makeSectionPage(dest, context, parent); });
}

} // namespace pellara
