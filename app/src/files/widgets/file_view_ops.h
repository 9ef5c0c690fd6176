#pragma once
// The files pane's operations on a file view's items: dragging them, dropping on folders and
// the context menu.

class QAbstractItemView;

namespace pellara {

class FilesPaneState;

// Makes the view's items drag sources and drop targets of the pane, and opens the pane's
// context menu on them.
void installFileOps(QAbstractItemView* view, FilesPaneState& state);

} // namespace pellara
