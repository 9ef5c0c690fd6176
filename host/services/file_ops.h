#pragma once
// Trash, move and copy on the local file system. None of them ever replaces an existing
// item; every failure is thrown as pellara::AppError with a Portuguese message.

#include <QString>

namespace host {

// Moves the item into the freedesktop Trash and returns its path inside Trash/files.
QString trashItem(const QString& path);
// Puts an item that trashItem moved to `trashedPath` back at `to` and removes its .trashinfo.
void untrashItem(const QString& trashedPath, const QString& to);
// Removes the item for good: a folder with everything below it, a link (never its target).
void eraseItem(const QString& path);
// Renames `from` to `to`; across file systems a copy followed by removal of the original.
void moveItem(const QString& from, const QString& to);
// Copies a file, link (as a link) or whole folder.
void copyItem(const QString& from, const QString& to);

} // namespace host
