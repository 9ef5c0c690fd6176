#pragma once
// The file viewer: a file the app shows itself, opened in a large viewer window; PDFs in
// the reader.

#include "core/file_entry.h"

class QWidget;

namespace pellara {

class ViewerDialog;

// `entry` must have a preview kind (see opensInside). The window closes by itself; its
// `closed` signal tells when.
ViewerDialog* openFileViewer(QWidget* context, const FileEntry& entry);

} // namespace pellara
