#pragma once
// The records of the engine's routes (listing, cleanup targets and items, disks), each decoded
// strictly from its JSON form.

#include "core/file_entry.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace pellara {

struct CleanupTarget {
    QString id;
    QString label;
    QString path; // the folder it cleans
    static CleanupTarget fromJson(const QJsonValue& json);
};

struct CleanupItem {
    QString name;
    QString path;
    bool isDir = false;
    qint64 sizeBytes = 0;
    // "installers", "images", "documents", "archives" or "others"; read leniently (a missing
    // or odd value is "others"), as it only labels the row.
    QString category = QStringLiteral("others");
    static CleanupItem fromJson(const QJsonValue& json);
};

struct DiskInfo {
    QString name;
    QString kind;
    QString mountedOn;
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
    qint64 freeBytes = 0;
    double usedRatio = 0;
    static DiskInfo fromJson(const QJsonValue& json);
};

// One item of a folder as the sizes route measured it: `size` in bytes, as du -sk counts.
struct SizedItem {
    QString name;
    bool isDir = false;
    qint64 size = 0;
    static SizedItem fromJson(const QJsonValue& json);
};

// A list of records from a JSON array, each through T::fromJson; fails on any other shape.
template <typename T> QList<T> listFromJson(const QJsonValue& json);

} // namespace pellara
