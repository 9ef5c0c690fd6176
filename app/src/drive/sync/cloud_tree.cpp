#include "cloud_tree.h"

#include "drive/sync/names.h"

#include <algorithm>
#include <deque>
#include <map>

namespace pellara::drive {

namespace {

// Listings asked at once, or in hand before the walk reaches them.
constexpr int listingWindow = 8;

using Known = std::pair<QString, SyncEntry>; // a state entry with its path

struct Walk {
    HttpSyncRemote& remote;
    QString workspaceId;
    QSet<QString> offIds;
    const SyncState* state; // may be null
    QSet<QString> exclusions;
    QSet<QString> visited; // ids of items the state does not know, and of folders
    QSet<const Known*> seen; // entries whose item the walk has met
    CloudTree tree;
    // Listings asked ahead ("" is the top), and folders to ask next in the walk's order.
    std::map<QString, QCoro::Task<QList<DriveItem>>> asked;
    std::deque<QString> next;
    QSet<QString> started;
    // The state's entries of this workspace by item id, made only when an item is not found
    // at the path its name gives (most are).
    std::optional<QHash<QString, const Known*>> byId;

    // The state's entry of this item: where its name puts it, else wherever it is tied.
    const Known* knownAs(const DriveItem& item, const QString& likelyPath)
    {
        if (!state)
            return nullptr;
        if (const Known* here = state->files.findPair(likelyPath);
            here && here->second.fileId == item.id && here->second.workspaceId == workspaceId)
            return here;
        if (!byId) {
            byId.emplace();
            for (const Known& pair : state->files)
                if (pair.second.workspaceId == workspaceId && !byId->contains(pair.second.fileId))
                    byId->insert(pair.second.fileId, &pair);
        }
        return byId->value(item.id);
    }

    QCoro::Task<QList<DriveItem>> fetch(std::optional<QString> parentId)
    {
        QList<DriveItem> items = co_await remote.children(workspaceId, parentId);
        co_return items;
    }
    void ask(const QString& id)
    {
        if (started.contains(id))
            return;
        started.insert(id);
        asked.emplace(id, fetch(id.isEmpty() ? std::nullopt : std::optional<QString>(id)));
    }
    void topUp()
    {
        while (!next.empty() && int(asked.size()) < listingWindow) {
            const QString id = next.front();
            next.pop_front();
            ask(id);
        }
    }
    QCoro::Task<QList<DriveItem>> listing(const QString& id)
    {
        ask(id);
        auto found = asked.find(id);
        QCoro::Task<QList<DriveItem>> task = std::move(found->second);
        asked.erase(found);
        QList<DriveItem> items = co_await std::move(task);
        co_return items;
    }
    // Waits for every listing still asked, so none outlives the walk.
    QCoro::Task<> drain()
    {
        while (!asked.empty()) {
            QCoro::Task<QList<DriveItem>> task = std::move(asked.begin()->second);
            asked.erase(asked.begin());
            try {
                co_await std::move(task);
            } catch (...) {
            }
        }
    }
};

QCoro::Task<> walk(Walk& w, QString parentId, QString parentPath, bool parentExcluded)
{
    QList<DriveItem> items = co_await w.listing(parentId);
    _oldestFirst(items);
    QList<DriveItem> live;
    QList<QString> names;
    QList<const Known*> known;
    for (DriveItem& item : items) {
        if (item.isTrashed)
            continue;
        QString name = safeName(item.name);
        const Known* entry = item.isFolder ? nullptr : w.knownAs(item, parentPath + QLatin1Char('/') + name);
        if (entry) {
            if (w.seen.contains(entry))
                continue;
            w.seen.insert(entry);
            // The texts the state already holds are shared rather than held twice.
            item.id = entry->second.fileId;
            const QString& agreed = entry->second.checksum;
            if (item.checksum == agreed || item.checksum.compare(agreed, Qt::CaseInsensitive) == 0)
                item.checksum = agreed;
        } else {
            if (w.visited.contains(item.id))
                continue;
            w.visited.insert(item.id);
        }
        live.append(std::move(item));
        names.append(std::move(name));
        known.append(entry);
    }
    items.clear();

    // Names: items keep the local names they have, then the others take theirs oldest first.
    QSet<QString> taken;
    QList<QString> paths(live.size());
    for (qsizetype i = 0; i < live.size(); ++i) {
        if (!known[i] || folderOf(known[i]->first) != parentPath)
            continue;
        const QString segment = lastSegment(known[i]->first);
        if (isFormOf(segment, names[i]) && !taken.contains(segment)) {
            taken.insert(segment);
            paths[i] = known[i]->first;
        }
    }
    for (qsizetype i = 0; i < live.size(); ++i)
        if (paths[i].isNull())
            paths[i] = parentPath + QLatin1Char('/') + uniqueName(names[i], taken);



    // The subfolders are the next listings the walk needs, in its order.
    for (qsizetype i = live.size() - 1; i >= 0; --i)
        if (live[i].isFolder && !w.offIds.contains(live[i].id))
            w.next.push_front(live[i].id);
    w.topUp();

    for (qsizetype i = 0; i < live.size(); ++i) {
        const DriveItem& item = live[i];
        const QString& path = paths[i];
        if (w.offIds.contains(item.id))
            continue;
        const bool excluded = parentExcluded || w.exclusions.contains(item.id);
        if (item.isFolder) {
            w.tree.folders.append(path);
            w.tree.folderIds.insert(path, item.id);
            if (excluded)
                w.tree.aiFolders.append(path);
            co_await walk(w, item.id, path, excluded);
        } else {
            w.tree.files.append(
                { w.workspaceId, item.id, path, item.checksum.toLower(), item.sizeBytes, excluded, changedAt(item) });
        }
    }
}

} // namespace

qint64 changedAt(const DriveItem& item)
{
    if (item.updatedAt.isValid())
        return item.updatedAt.toMSecsSinceEpoch();
    return item.createdAt.isValid() && item.createdAt != unknownCreationTime() ? item.createdAt.toMSecsSinceEpoch()
                                                                              : -1;
}

void _oldestFirst(QList<DriveItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const DriveItem& a, const DriveItem& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
}

CloudTree withoutOff(CloudTree tree, const QSet<QString>& offIds)
{
    if (offIds.isEmpty())
        return tree;
    QStringList offFolders; // paths of the folders left out, each followed by "/"
    for (auto it = tree.folderIds.cbegin(); it != tree.folderIds.cend(); ++it)
        if (offIds.contains(it.value()))
            offFolders.append(it.key() + QLatin1Char('/'));
    const auto under = [&](const QString& path) {
        return std::any_of(offFolders.cbegin(), offFolders.cend(),
            [&](const QString& folder) { return (path + QLatin1Char('/')).startsWith(folder); });
    };
    CloudTree out;
    for (const QString& folder : std::as_const(tree.folders))
        if (!under(folder))
            out.folders.append(folder);
    for (const CloudFile& file : std::as_const(tree.files))
        if (!offIds.contains(file.id) && !under(file.path))
            out.files.append(file);
    for (auto it = tree.folderIds.cbegin(); it != tree.folderIds.cend(); ++it)
        if (!under(it.key()))
            out.folderIds.insert(it.key(), it.value());
    for (const QString& folder : std::as_const(tree.aiFolders))
        if (!under(folder))
            out.aiFolders.append(folder);
    return out;
}

QCoro::Task<CloudTree> readCloudTree(
    HttpSyncRemote& remote, QString workspaceId, QString folder, QSet<QString> offIds, const SyncState* state)
{
    Walk w { remote, workspaceId, std::move(offIds), state, {}, {}, {}, {}, {}, {}, {}, {} };
    if (state)
        w.tree.files.reserve(state->files.size()); // about as many files as were synced before
    w.ask(QString()); // the top's listing while the exclusions are asked
    std::exception_ptr failure;
    try {
        w.exclusions = co_await remote.aiExclusions(workspaceId);
        w.tree.folders.append(folder);
        co_await walk(w, QString(), folder, false);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await w.drain();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(w.tree);
}

} // namespace pellara::drive
