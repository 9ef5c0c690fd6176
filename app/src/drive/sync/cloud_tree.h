#pragma once
// The cloud side of one workspace: every folder and file with the local path chosen for it.

#include "drive/sync/http_remote.h"
#include "drive/sync/reports.h"
#include "drive/sync/sync_state.h"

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
// When the item's content last changed (else when it was made), ms since 1970; -1 unknown.
qint64 changedAt(const DriveItem& item);

// Walks the workspace from its top; trashed and repeated items are skipped, items in `offIds`
// are left out with their content (their names stay taken). `state` (which must outlive the
// walk) ties item ids to the local paths they already have: an item keeps its path while its
// name still gives it, so a twin of its name never takes its place; the tree shares the
// texts the state holds. Folder listings are asked a few at a time.
QCoro::Task<CloudTree> readCloudTree(HttpSyncRemote& remote, QString workspaceId, QString folder,
    QSet<QString> offIds, const SyncState* state = nullptr);
// A tree read with nothing left out, less the items in `offIds` and what lies below them, as
// readCloudTree would have read it with them (names stay taken, so paths are the same).
CloudTree withoutOff(CloudTree tree, const QSet<QString>& offIds);

} // namespace pellara::drive
