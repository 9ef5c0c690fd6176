#pragma once
// Files named as App names them (U+DC80..U+DCFF for bytes that are not UTF-8), opened and
// examined by their exact bytes: Qt's own file classes would turn such names into U+FFFD
// and reach a look-alike, or nothing.

#include <QFile>
#include <QMimeType>
#include <QString>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace host {

// `path` with every link resolved; empty when it cannot be.
QString canonicalPath(const QString& path);
// The metadata of `path` (links followed), or none.
std::optional<struct stat> statPath(const QString& path);
// `path` opened read-only; a QFile that is not open when it cannot be.
std::unique_ptr<QFile> openExact(const QString& path);
// The kind of the file open as `file` (name first, then content), named `path`.
QMimeType mimeTypeOf(const QString& path, QFile* file);

} // namespace host
