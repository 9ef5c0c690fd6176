#pragma once
// One download run: the cloud side of the wanted workspaces brought into the drive folder,
// file by file through `decide`. Cloud renames move the local file; a conflicting cloud
// version lands beside the local file as a copy that never replaces anything; nothing local
// is ever deleted. The stop test is asked before each workspace, file and chunk.

#include "drive/drive_records.h"
#include "drive/sync/cloud_tree.h"
#include "drive/sync/local_files.h"
#include "drive/sync/reports.h"
#include "drive/sync/sync_state.h"

#include <QCoroTask>
#include <QSet>

#include <functional>
#include <optional>

namespace pellara::drive {

using StopTest = std::function<bool()>;
// (files handled so far, files of the run, path about to be synced)
using Progress = std::function<void(int, int, const QString&)>;

class FileSyncer {
public:
    FileSyncer(HttpSyncRemote& remote, LocalFiles& local, SyncState& state, SyncReport& report,
        QSet<QString> cloudPaths, StopTest stop);

    QCoro::Task<> sync(CloudFile file);

    QCoro::Task<> _followRename(const CloudFile& file);
    QCoro::Task<std::optional<QString>> _localHash(const QString& path, const SyncEntry* entry);
    QCoro::Task<Received> _fetch(const CloudFile& file);
    QCoro::Task<> _replace(const CloudFile& file, std::optional<QString> before);
    QCoro::Task<> _saveCopy(const CloudFile& file, Received fetched);
    void _remember(const QString& path, const CloudFile& file, const QString& checksum);
    void _markSeen(const CloudFile& file);
    // The first copy path no cloud file has that is free or already holds this version.
    QCoro::Task<std::pair<QString, bool>> _freeCopyPath(const CloudFile& file, int from = 1);

private:
    HttpSyncRemote& _remote;
    LocalFiles& _local;
    SyncState& _state;
    SyncReport& _report;
    QSet<QString> _cloudPaths; // lower-cased paths of every cloud file of the run
    StopTest _stop;
};

void _findRemoved(SyncState& state, const LocalFiles& local, SyncReport& report, const QList<CloudTree>& trees,
    const QSet<QString>& workspaceIds, const QSet<QString>& cloudPaths);

QCoro::Task<SyncReport> downloadWorkspaces(StopTest stop, Progress progress, HttpSyncRemote& remote, QString root,
    QSet<QString> offIds, QList<SyncWorkspace> wanted);

} // namespace pellara::drive
