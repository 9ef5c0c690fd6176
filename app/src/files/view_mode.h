#pragma once
// How the files pane draws a folder.

#include <QString>

namespace pellara {

enum class ViewMode { tree, columns, list, icons };

// Whether rows are drawn as a list with a header (tree and list).
inline bool isListMode(ViewMode mode)
{
    return mode == ViewMode::tree || mode == ViewMode::list;
}

} // namespace pellara
