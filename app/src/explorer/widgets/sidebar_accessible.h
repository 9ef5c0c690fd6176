#pragma once
// The sidebar as assistive technology sees it: a list whose rows are its children. Section and
// folder rows are selectable list items with a press action; headings are headings.

class QWidget;

namespace pellara {

class Sidebar;

// Installs the accessibility factory for Sidebar (once per process).
void installSidebarAccessibility();
// Tell assistive technology that the selected or the keyboard's row changed.
void notifySidebarSelection(Sidebar* sidebar, int row);
void notifySidebarFocus(Sidebar* sidebar, int row);

} // namespace pellara
