#pragma once
// The pages of the sidebar's sections other than the files. The explorer page builds a
// section's page when the section is shown and drops it when another is chosen, so a page
// keeps nothing that must outlive it: its work lives in state objects of its own subsystem.

#include "explorer/explorer_page_state.h"

#include <QString>
#include <functional>

class QWidget;

namespace pellara {

class EngineClient;
class ExplorerPage;

// What the explorer page hands to a section page.
struct SectionContext {
    EngineClient* client = nullptr; // the page's one engine client
    // Shows `path` in the files section (the drive and space pages open folders this way).
    std::function<void(const QString& path)> navigate;
    // A new terminal named `name` that runs `command` (the servers page's logins).
    std::function<void(const QString& name, const QString& command)> openTerminal;
};

// `dest`'s page, a child of `parent`; null for the files section, which the explorer page
// draws itself.
QWidget* makeSectionPage(Dest dest, const SectionContext& context, QWidget* parent);

// Gives `page` the pages of its sections, over its engine client and its state.
void installSectionPages(ExplorerPage& page);

} // namespace pellara
