#pragma once
// Records of the drive: items, the account's workspaces, and a workspace as the sync sees it.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace pellara::drive {

struct DriveItem {
    QString id;
    QString name;
    bool isFolder = false;
    qint64 sizeBytes = 0;
    QDateTime createdAt; // in UTC (shown in local time); 1 January of 1 BC, 00:00 when absent or unreadable
    QString checksum; // as the service gives it, "" when absent
    bool isTrashed = false;
    QDateTime updatedAt; // last change of the content (`updated_at`); invalid when absent

    // `id` and `name` must be texts, else a FormatError.
    static DriveItem fromJson(const QJsonObject& json);
};

// Creation time of an item that gave none.
QDateTime unknownCreationTime();

// Folders first, then names as people read them (core/natural_order.h).
void sortForListing(QList<DriveItem>& items);

struct DriveWorkspace {
    QString id;
    QString label;
    bool isPersonal() const { return id == QLatin1String("personal"); }
    static DriveWorkspace personal(); // ("personal", "Arquivos Pessoais")
    bool operator==(const DriveWorkspace&) const = default;
};

// The personal workspace first, then the shared ones ("ws_corp_" + id) in answer order.
QList<DriveWorkspace> workspacesFrom(const QJsonArray& list);

struct SyncWorkspace {
    QString id;
    QString label;
    bool operator==(const SyncWorkspace&) const = default;
};

inline size_t qHash(const SyncWorkspace& ws, size_t seed = 0)
{
    return qHashMulti(seed, ws.id, ws.label);
}

} // namespace pellara::drive
