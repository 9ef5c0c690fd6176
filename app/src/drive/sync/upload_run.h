#pragma once
// The upload half: per workspace, a plan of what to send (local moves and renames, files
// edited here, new files) from the local files, the state and the cloud tree, and the run
// that carries the plans out. Local deletions are never sent; the previous cloud version of
// an edited file goes to the drive's trash only once the new one is known to hold what was
// sent. An upload whose answer is lost is looked for in the cloud, never sent again.

#include "drive/drive_records.h"
#include "drive/sync/cloud_tree.h"
#include "drive/sync/download_run.h"
#include "drive/sync/ordered_map.h"
#include "drive/sync/reports.h"
#include "drive/sync/sync_state.h"

#include <QCoroTask>

#include <optional>

namespace pellara::drive {

struct UploadPlan {
    SyncWorkspace workspace;
    QString folder;
    CloudTree tree;
    QStringList newFiles; // sorted by code units
    OrderedMap<CloudFile> updates; // path → the cloud file its upload replaces
    OrderedMap<CloudFile> moves; // new path → the cloud file moved or renamed there
    // Local files that could not be read, each as path + ": " + why: not sent, and said.
    QStringList unreadable;
    // The state the plan was made from (shared by the plans of one planning), and the local
    // stamp of each file of `tree` as listed for the plan (none where it was not listed).
    std::shared_ptr<SyncState> state;
    QList<std::optional<Stamp>> stamps;
};

bool neverUpload(const QString& name);
// Sorted relative paths of the uploadable regular files of a workspace folder (links are
// not followed). Runs off the UI thread; a folder that cannot be listed fails it with a
// FileSystemError naming that folder.
QCoro::Task<QStringList> localFilesUnder(QString root, QString folder);
QCoro::Task<std::optional<UploadPlan>> planUploads(
    QString root, SyncWorkspace workspace, CloudTree tree, const SyncState& state);
QCoro::Task<QList<UploadPlan>> planWorkspaces(HttpUploadRemote& remote, QString root, QList<SyncWorkspace> wanted);
QCoro::Task<UploadReport> runUploads(HttpUploadRemote& remote, QString root, QList<UploadPlan> plans, StopTest stop);
// When the plans' run changed nothing and failed nowhere, the state they were made from and
// their trees: still what the disk and the cloud held at planning, for the download that
// follows (downloadWorkspaces); otherwise nothing.
ReadAlready unchangedReads(const QList<UploadPlan>& plans, const UploadReport& report);

} // namespace pellara::drive
