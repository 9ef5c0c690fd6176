#pragma once
// One listed file or folder, as the engine and the system's search give it.

#include <QDateTime>
#include <QJsonValue>
#include <QString>

namespace pellara {

struct FileEntry {
    QString name;
    QString path;
    bool isDir = false;
    qint64 size = 0;
    QDateTime modified; // local time (from the engine, as its offset from UTC)
    // A symbolic link: `isDir` tells whether its target is a folder; size and time are its own.
    bool isLink = false;
    QString linkTarget; // the link's text, as stored (may be relative)
    bool broken = false; // a link whose target cannot be reached

    static FileEntry fromJson(const QJsonValue& json);
    bool operator==(const FileEntry&) const = default;
};

} // namespace pellara
