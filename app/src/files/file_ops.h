#pragma once
// Operations on the user's files (paste, new file, new folder, rename) and the small path
// and name rules they share. Copy, move and trash go through the system layer, which never
// replaces an existing item.

#include "core/app_error.h"

#include <QFuture>
#include <QString>
#include <exception>
#include <optional>

namespace pellara {

// A failure of a file operation: the message for the user, the path it concerns and, when
// the operating system gave one, its own description.
class FileSystemError : public AppError {
public:
    FileSystemError(QString message, QString path, QString osMessage = {})
        : AppError(std::move(message))
        , _path(std::move(path))
        , _osMessage(std::move(osMessage))
    {
    }
    const QString& path() const { return _path; }
    const QString& osMessage() const { return _osMessage; }

private:
    QString _path;
    QString _osMessage;
};

// "/" + name when folder is "/", else folder + "/" + name.
QString joinPath(const QString& folder, const QString& name);
// The parent folder of an absolute path ("/" for "/x").
QString parentFolder(const QString& path);
// The text after the last "/".
QString baseName(const QString& path);
// `name` when nothing is at joinPath(folder, name), else "stem n ext" with the first free n ≥ 2.
QString freeName(const QString& folder, const QString& name, bool isFolder);
// Why a typed name cannot be used, or none when it can.
std::optional<QString> invalidName(const QString& name);
// The text shown for a failed operation.
QString describeError(const std::exception_ptr& error);
// Whether anything (a broken link included) is at `path`.
bool _exists(const QString& path);

// The stem of a name: for a file, the text before its last "." unless that "." is the
// first character; for a folder, the whole name.
qsizetype stemLength(const QString& name, bool isFolder);

class FileOps {
public:
    // Copies or moves `source` into `destination` under a free name; the new path.
    // A move into the folder the item is already in does nothing and gives `source`.
    static QFuture<QString> paste(const QString& source, const QString& destination, bool move);
    // A new empty file, created exclusively.
    static QFuture<QString> newFile(const QString& folder, const QString& name);
    static QFuture<QString> newFolder(const QString& folder, const QString& name);
    // Renames `path` inside its folder; a change of letter case alone is done in place, and
    // refused when a different item already has the new name.
    static QFuture<QString> rename(const QString& path, const QString& newName);
};

} // namespace pellara
