#pragma once
// The user's Trash as a place: what is in it, and restoring, removing for good and emptying.
// A facility of the system layer's kind (platform/system_layer.h).

#include "core/file_entry.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

namespace pellara {

// One item in one of the user's Trash folders.
struct TrashedItem {
    QString trashFolder; // the Trash folder holding it (with files/ and info/)
    QString trashTop; // where that Trash's relative records start
    QString trashedName; // its name in files/
    QString originalPath;
    QDateTime deletedAt; // local time; invalid when the record's date cannot be read
    bool isDir = false;
    bool isLink = false; // a link is listed as itself, never as what it points at
    qint64 size = 0; // a file's length; for a folder the disk space it uses

    // The name it had, and the folder it came from.
    QString name() const;
    QString originalFolder() const;
    // Where it is now: trashFolder + "/files/" + trashedName.
    QString trashedPath() const;
    // As the file views show it: its original name, its path in the Trash, the date of
    // deletion as its date.
    FileEntry entry() const;
    bool operator==(const TrashedItem&) const = default;
};

// Every Trash folder's items; a Trash that could not be read is named in `problems` (a
// sentence each) while the others are still listed.
struct TrashContents {
    QList<TrashedItem> items;
    QStringList problems;
};

class SystemTrash {
public:
    virtual ~SystemTrash() = default;
    virtual QFuture<TrashContents> contents() const = 0;
    // Puts the item back at its original path, re-creating missing folders, under a free
    // "stem n ext" name when that path is taken; never replaces anything. The path it now has.
    virtual QFuture<QString> restore(const TrashedItem& item) const = 0;
    // Removes the item for good; a link is removed, never what it points at.
    virtual QFuture<void> erase(const TrashedItem& item) const = 0;
    // Removes everything in every Trash folder of the user.
    virtual QFuture<void> empty() const = 0;
};

} // namespace pellara
