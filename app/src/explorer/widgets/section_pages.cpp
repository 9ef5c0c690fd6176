/*
 * Maps destinations to their page factories in a table built on first use; the pointer a lookup
 * returns stays valid as other sections register.
 */
#include "explorer/widgets/section_pages.h"

#include <map>

namespace pellara {

namespace {

std::map<Dest, SectionFactory>& factories()
{
    static std::map<Dest, SectionFactory> table;
    return table;
}

} // namespace

void registerSectionPage(Dest dest, SectionFactory factory)
{
    factories()[dest] = std::move(factory);
}

const SectionFactory* sectionPageFactory(Dest dest)
{
    const auto it = factories().find(dest);
    return it == factories().end() ? nullptr : &it->second;
}

} // namespace pellara
