/*
 * Lists a workspace depth-first and gives each item a local path on the way down. readCloudTree
 * fetches the exclusions first, since walk needs them to mark items, and one Walk object carries
 * results and visited ids through the recursion.
 */
#include "cloud_tree.h"

#include "drive/sync/names.h"

#include <algorithm>

namespace pellara::drive {

namespace {

struct Walk {
    HttpSyncRemote& remote;
    QString workspaceId;
    QSet<QString> offIds;
    QSet<QString> exclusions;
    QSet<QString> visited;
    CloudTree tree;
};

QCoro::Task<> walk(Walk& w, std::optional<QString> parentId, QString parentPath, bool parentExcluded)
{
    QList<DriveItem> items = co_await w.remote.children(w.workspaceId, parentId);
    _oldestFirst(items);
    QSet<QString> taken;
    for (const DriveItem& item : items) {
        // Ids are remembered across the whole walk, so a folder that turns up beneath itself
        // cannot cause endless recursion. A trashed item claims no name.
        if (item.isTrashed || w.visited.contains(item.id))
            continue;
        w.visited.insert(item.id);
        // The name is claimed before the offIds test, so siblings get the same names whether or
        // not this item is switched off.
        const QString path = parentPath + QLatin1Char('/') + uniqueName(safeName(item.name), taken);
        if (w.offIds.contains(item.id))
            continue;
        // Exclusion is inherited: a file inside an excluded folder is excluded even when its own
        // id is not listed.
        const bool excluded = parentExcluded || w.exclusions.contains(item.id);
        if (item.isFolder) {
            w.tree.folders.append(path);
            w.tree.folderIds.insert(path, item.id);
            if (excluded)
                w.tree.aiFolders.append(path);
            co_await walk(w, item.id, path, excluded);
        } else {
            // Checksums are later compared as plain strings, so letter case must not differ.
            w.tree.files.append({ w.workspaceId, item.id, path, item.checksum.toLower(), item.sizeBytes, excluded });
        }
    }
}

} // namespace

void _oldestFirst(QList<DriveItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const DriveItem& a, const DriveItem& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
}

QCoro::Task<CloudTree> readCloudTree(HttpSyncRemote& remote, QString workspaceId, QString folder, QSet<QString> offIds)
{
    Walk w { remote, workspaceId, std::move(offIds), {}, {}, {} };
    w.exclusions = co_await remote.aiExclusions(workspaceId);
    w.tree.folders.append(folder);
    co_await walk(w, std::nullopt, folder, false);
    // A member is not moved implicitly on return, so without std::move the tree would be copied.
    co_return std::move(w.tree);
}

} // namespace pellara::drive
