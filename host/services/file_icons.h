#pragma once
// The desktop icon theme's picture of a file's kind, as PNG bytes.

#include <QByteArray>
#include <QString>

namespace host {

// Sets Adwaita as the theme (or fallback theme) when the platform names none.
void ensureIconTheme();

// A `size` × `size` PNG of the kind icon for `path` (folder, by MIME type, else generic);
// empty when no icon can be drawn. Uses QIcon, so it runs on the UI thread.
QByteArray fileIconPng(const QString& path, int size = 128);

} // namespace host
