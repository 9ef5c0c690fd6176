#pragma once
// Which files the app opens in its own viewer, and the identity of a shown file's content.

#include <QString>

namespace pellara {

struct FileEntry;

// A file with a preview kind that is not a web page (those go to the default application).
bool opensInside(const FileEntry& entry);

// "path|modified ms|size": a changed file gets a new key, so its preview starts again.
QString previewKey(const FileEntry& entry);

} // namespace pellara
