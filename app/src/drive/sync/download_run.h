#pragma once
// One download run: the cloud side of the wanted workspaces brought into the drive folder,
// file by file through `decide`, a few files at a time. Cloud renames move the local file; a
// conflicting cloud version lands beside the local file as a copy that never replaces
// anything; nothing local is ever deleted. The stop test is asked before each workspace,
// file and chunk.

#include "drive/drive_records.h"
#include "drive/sync/cloud_tree.h"
#include "drive/sync/local_files.h"
#include "drive/sync/reports.h"
#include "drive/sync/sync_state.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace pellara::drive {

using StopTest = std::function<bool()>;
// (files handled so far, files of the run, path about to be synced)
using Progress = std::function<void(int, int, const QString&)>;

// Files synced at once by a download run.
inline constexpr int parallelDownloads = 8;
// Synchronous work of a run on the UI thread goes in slices of this many milliseconds.
inline constexpr qint64 uiSliceMs = 8;

class FileSyncer {
public:
    FileSyncer(HttpSyncRemote& remote, LocalFiles& local, SyncState& state, SyncReport& report,
        QSet<QString> cloudPaths, StopTest stop);

    QCoro::Task<> sync(CloudFile file);
    // The common case without a wait: the file is as agreed on both sides (`stamp`, taken a
    // moment before, is the agreed one). False when it needs `sync`.
    bool upToDate(const CloudFile& file, const std::optional<Stamp>& stamp);
    // Saves the state when it changed. Entries of files this run wrote go in only once those
    // files are durable (one flush for all of them).
    QCoro::Task<> commit();
    // A folder made or found during this run.
    void ensured(const QString& folder) { _ensured.insert(folder); }

    QCoro::Task<> _followRename(const CloudFile& file);
    // The entry's checksum when the file's stamp is the agreed one, else its hash; `stamp`
    // is set to what was found.
    QCoro::Task<std::optional<QString>> _localHash(
        const QString& path, const SyncEntry* entry, std::optional<Stamp>* stamp = nullptr);
    QCoro::Task<Received> _fetch(const CloudFile& file);
    QCoro::Task<> _replace(const CloudFile& file, std::optional<QString> before);
    QCoro::Task<> _saveCopy(const CloudFile& file, Received fetched);
    // Ties `path` to the cloud file as holding `checksum`; `written`: this run wrote the file.
    void _remember(const QString& path, const CloudFile& file, const QString& checksum, bool written,
        std::optional<Stamp> stamp = std::nullopt);
    // The cloud version (`checksum`) counts as seen at the file's path while the local file
    // there stays as it is.
    void _markSeen(const CloudFile& file, const QString& checksum, bool written);
    // The first copy path no cloud file has that is free or already holds `digest`.
    QCoro::Task<std::pair<QString, bool>> _freeCopyPath(const CloudFile& file, QString digest, int from = 1);

private:
    void _bind(const QString& path, const SyncEntry& entry);
    void _unbind(const QString& path);
    void _ensureFolder(const QString& folder);
    // The index of paths by item, made when a file first needs it (most runs never do).
    const QHash<QString, QString>& _paths();

    HttpSyncRemote& _remote;
    LocalFiles& _local;
    SyncState& _state;
    SyncReport& _report;
    QSet<QString> _cloudPaths; // paths of every cloud file of the run
    StopTest _stop;
    std::optional<QHash<QString, QString>> _pathOfItem; // item id → a path tied to it
    QList<std::pair<QString, SyncEntry>> _pending; // entries of files written, not yet durable
    QSet<QString> _ensured;
};

void _findRemoved(SyncState& state, const LocalFiles& local, SyncReport& report, const QList<CloudTree>& trees,
    const QSet<QString>& workspaceIds, const QSet<QString>& cloudPaths);

// `SyncState::load` off the UI thread (a large state takes a while to read).
QCoro::Task<std::shared_ptr<SyncState>> loadState(QString root);

// A workspace's tree read with nothing left out, and the local stamp of each of its files
// as listed then (none where the file was not listed): see ReadAlready.
struct ReadTree {
    CloudTree tree;
    QList<std::optional<Stamp>> stamps; // by index of `tree.files`
};

// What the upload half of a sync read and then left as it was (see unchangedReads): the
// state its plans were made from, and its workspaces' trees by workspace id. The download of
// the same sync works from them instead of reading them again; a stamp listed then stands in
// for a fresh look (a file changed since is found changed by the next sync, and nothing is
// ever replaced without a fresh hash).
struct ReadAlready {
    std::shared_ptr<SyncState> state;
    QHash<QString, ReadTree> trees;
};

QCoro::Task<SyncReport> downloadWorkspaces(StopTest stop, Progress progress, HttpSyncRemote& remote, QString root,
    QSet<QString> offIds, QList<SyncWorkspace> wanted, ReadAlready read = {});

} // namespace pellara::drive
