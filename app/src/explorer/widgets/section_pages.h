#pragma once
// The pages of the sidebar's sections other than the files. Each subsystem registers a factory
// for its section at start (shell/section_router.cpp); the explorer page builds a section's page
// when the section is shown and drops it when another is chosen, so a page keeps nothing that
// must outlive it: its work lives in state objects of its own subsystem.

#include "explorer/explorer_page_state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace pellara {

class EngineClient;
class TerminalManagerInterface;

// What the explorer page hands to a section page.
struct SectionContext {
    EngineClient* client = nullptr; // the page's one engine client
    TerminalManagerInterface* terminals = nullptr;
    // Shows `path` in the files section (the drive and space pages open folders this way).
    std::function<void(const QString& path)> navigate;
    // A new terminal named `name` that runs `command` (the servers page's logins).
    std::function<void(const QString& name, const QString& command)> openTerminal;
};

using SectionFactory = std::function<QWidget*(const SectionContext& context, QWidget* parent)>;

// Replaces the factory of `dest`'s page.
void registerSectionPage(Dest dest, SectionFactory factory);
// The factory of `dest`'s page, or null while none is registered.
const SectionFactory* sectionPageFactory(Dest dest);

} // namespace pellara
