#include "shell/section_router.h"

#include "explorer/widgets/section_pages.h"

namespace pellara {

void registerSectionPages()
{
    // One line per section page: registerSectionPage(Dest::x, [](const SectionContext& c, QWidget* p) { … });
}

} // namespace pellara
