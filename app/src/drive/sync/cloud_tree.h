#pragma once
// The cloud side of one workspace: every folder and file with the local path chosen for it.

#include "drive/sync/http_remote.h"
#include "drive/sync/reports.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace pellara::drive {

struct CloudTree {
    QStringList folders; // the workspace folder first, then depth-first
    QList<CloudFile> files;
    QHash<QString, QString> folderIds; // folder path → item id (not the workspace folder)
    QStringList aiFolders;
};

// Siblings oldest first (ties by id), so the oldest of names that clash keeps the plain name.
void _oldestFirst(QList<DriveItem>& items);

// Walks the workspace from its top; trashed and repeated items are skipped, items in `offIds`
// are left out with their content (their names stay taken).
QCoro::Task<CloudTree> readCloudTree(HttpSyncRemote& remote, QString workspaceId, QString folder, QSet<QString> offIds);

} // namespace pellara::drive
