#pragma once
// Registers the page of every sidebar section with the explorer page (see section_pages.h).

namespace pellara {

// Called once before the first ExplorerPage is built.
void registerSectionPages();

} // namespace pellara
