/*
 * Works out what to upload by comparing the local files, the recorded sync entries and the cloud
 * tree, then carries it out. Planning changes neither the cloud nor the state; the run loads the
 * state anew and shares it between all plans, taking each plan's moves first, then adoptions,
 * updates and new files. The state is saved as each file is settled, so an interrupted run keeps
 * what it finished. An error in one file becomes a line in the report and the next file is tried.
 */
#include "upload_run.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/local_files.h"
#include "drive/sync/names.h"

#include <QDateTime>
#include <QDir>
#include <QtConcurrent>

#include <algorithm>

namespace pellara::drive {

namespace {

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text comes back.
QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void walk(const QString& root, const QString& rel, QStringList& out)
{
    QDir dir(root + QLatin1Char('/') + rel);
    // A folder that disappears during the walk throws, so that a partial listing does not pass for
    // a complete one.
    if (!dir.exists())
        throw FileSystemError(QStringLiteral("não foi possível listar a pasta"), dir.path());
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        // A refused folder name cuts off everything below it. Links are dropped before isDir,
        // which follows them, so a link to a folder above cannot make the recursion endless.
        if (neverUpload(name) || info.isSymLink())
            continue;
        if (info.isDir())
            walk(root, rel + QLatin1Char('/') + name, out);
        else if (info.isFile())
            out.append(rel + QLatin1Char('/') + name);
    }
}

// What one run does with one plan.
struct Uploader {
    // Held by reference, so the caller's remote must live until the run's task has ended.
    HttpUploadRemote& remote;
    LocalFiles local;
    SyncState state;
    UploadReport report;

    // Gives the cloud id of the folder holding `path`, creating missing levels from the top down;
    // nullopt means the workspace root. With plan folder "W" and only "W/a" known, "W/a/b/c.txt"
    // recurses once, gets the id of "W/a" and creates "b" in it. The path must lie under
    // plan.folder, where the recursion ends.
    QCoro::Task<std::optional<QString>> parentOf(UploadPlan& plan, QString path)
    {
        const QString folder = folderOf(path);
        if (folder == plan.folder)
            co_return std::nullopt;
        if (const auto found = plan.tree.folderIds.constFind(folder); found != plan.tree.folderIds.constEnd())
            co_return *found;
        const std::optional<QString> above = co_await parentOf(plan, folder);
        const QString name = lastSegment(folder);
        const QString id = co_await remote.createFolder(plan.workspace.id, above, name);
        // Remembered at once, so the next file in this folder reuses the id instead of creating a
        // second folder of the same name.
        plan.tree.folderIds.insert(folder, id);
        co_return id;
    }

    // Moving and renaming are separate calls, each made only when its part of the path differs:
    // "W/a.txt" to "W/old/b.txt" needs both, "W/a.txt" to "W/b.txt" just the rename.
    QCoro::Task<> relocate(UploadPlan& plan, QString newPath, CloudFile cloud)
    {
        if (folderOf(newPath) != folderOf(cloud.path)) {
            const std::optional<QString> parent = co_await parentOf(plan, newPath);
            co_await remote.move(plan.workspace.id, cloud.id, parent);
        }
        if (lastSegment(newPath) != lastSegment(cloud.path)) {
            const QString name = lastSegment(newPath);
            co_await remote.rename(plan.workspace.id, cloud.id, name);
        }
        const SyncEntry* entry = state.files.find(cloud.path);
        if (!entry)
            throw AppError(QStringLiteral("o registro do arquivo sumiu"));
        // Copied because `entry` points into the map that the next line removes it from.
        const SyncEntry moved = *entry;
        state.files.remove(cloud.path);
        state.files.insert(newPath, moved);
        state.save();
    }

    // False when the file is gone: nothing was sent.
    QCoro::Task<bool> send(UploadPlan& plan, QString rel, std::optional<CloudFile> replacing)
    {
        // Taken before the upload, so an edit made while the bytes travel does not end up recorded
        // as the agreed size and time.
        const std::optional<Stamp> stamp = local.stamp(rel);
        if (!stamp)
            co_return false;
        const std::optional<QString> parent = co_await parentOf(plan, rel);
        const QString name = lastSegment(rel);
        const QString file = local.full(rel);
        const std::optional<HttpUploadRemote::Uploaded> uploaded
            = co_await remote.upload(plan.workspace.id, parent, name, file);
        if (!uploaded)
            co_return false;
        const QString cloudSum = uploaded->item.checksum.toLower();
        if (!cloudSum.isEmpty() && cloudSum != uploaded->sentDigest) {
            // The service holds other bytes than were sent: that copy goes, the old one stays.
            const QString badId = uploaded->item.id;
            // A failed clean-up is swallowed so that the caller gets the mismatch error below.
            // That error leaves the old entry in the state, so a later plan can still see the file
            // as edited.
            try {
                co_await remote.trash(plan.workspace.id, badId);
            } catch (...) {
            }
            throw FormatError(QStringLiteral("o conteúdo enviado não confere com o da nuvem"));
        }
        // When the service gives no checksum, the digest of the sent bytes is recorded in its
        // place.
        state.files.insert(rel,
            { uploaded->item.id, plan.workspace.id, cloudSum.isEmpty() ? uploaded->sentDigest : cloudSum, stamp->size,
                stamp->modified });
        // Saved before the old version is trashed: if that fails, the entry already points to the
        // new item.
        state.save();
        // Only a version the service confirmed replaces the old one.
        if (replacing && cloudSum == uploaded->sentDigest)
            co_await retire(plan, replacing->id);
        co_return true;
    }

    // Trashes a replaced version, with a second try when the first fails: left in place,
    // the old version would take the plain name back from the new one at the next download.
    QCoro::Task<> retire(UploadPlan& plan, QString id)
    {
        bool trashed = false;
        try {
            co_await remote.trash(plan.workspace.id, id);
            trashed = true;
        } catch (const DriveUnauthorized&) {
            throw; // no second try without a session
        } catch (const std::exception&) {
        }
        // The flag brings the failure out here because co_await is not allowed inside a catch
        // block. A second failure is not caught and reaches the run's report.
        if (!trashed)
            co_await remote.trash(plan.workspace.id, id);
    }

    // The cloud already holds the new content: that item becomes the version of `rel`.
    QCoro::Task<bool> adopt(UploadPlan& plan, QString rel, CloudFile holder, CloudFile replaced)
    {
        const std::optional<Stamp> stamp = local.stamp(rel);
        if (!stamp)
            co_return false;
        // planUploads chose the holder because its checksum equals the local file's digest, so it
        // can be recorded without hashing again.
        state.files.insert(rel, { holder.id, plan.workspace.id, holder.checksum, stamp->size, stamp->modified });
        state.save();
        co_await retire(plan, replaced.id);
        co_return true;
    }
};

} // namespace

bool neverUpload(const QString& name)
{
    // The leading dot also keeps the sync's own ".pellara" folder out; "~$" starts the lock files
    // of office programs.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$")))
        return true;
    // The bracket is left open so that names with more text after the phrase match too. "Icon\r"
    // is the file in which macOS keeps a folder's custom icon.
    if (name.contains(QStringLiteral("(versão da nuvem")) || name == QLatin1String("Icon\r"))
        return true;
    for (const char* ending : { ".tmp", ".part", ".crdownload", ".download" })
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

// The texts are taken and captured by value because the worker thread uses them outside the
// caller's frame.
QCoro::Task<QStringList> localFilesUnder(QString root, QString folder)
{
    QFuture<QStringList> listing = QtConcurrent::run([root, folder] {
        QStringList out;
        // A workspace folder that does not exist counts as empty, unlike one that vanishes during
        // the walk.
        if (!QFileInfo(root + QLatin1Char('/') + folder).isDir())
            return out;
        walk(root, folder, out);
        std::sort(out.begin(), out.end());
        return out;
    });
    QStringList files = co_await settled(std::move(listing));
    co_return files;
}

// `state` is a reference, so it must outlive the task. The result is nullopt when the workspace
// has no folder name or no agreed entry yet.
QCoro::Task<std::optional<UploadPlan>> planUploads(
    QString root, SyncWorkspace workspace, CloudTree tree, const SyncState& state)
{
    const QString* folder = state.workspaces.find(workspace.id);
    bool anyEntry = false;
    for (const auto& [path, entry] : state.files)
        anyEntry = anyEntry || entry.workspaceId == workspace.id;
    // Without agreed entries there is nothing to compare with, and every local file the cloud
    // lacks would look new.
    if (!folder || !anyEntry)
        co_return std::nullopt;
    UploadPlan plan { workspace, *folder, tree, {}, {}, {}, {} };

    QHash<QString, CloudFile> byPath;
    QHash<QString, CloudFile> byId;
    for (const CloudFile& file : tree.files) {
        // Lower-cased so that a local file differing from a cloud path only in case is not taken
        // for a new one.
        byPath.insert(file.path.toLower(), file);
        byId.insert(file.id, file);
    }
    QSet<QString> knownPaths;
    for (const auto& [path, entry] : state.files)
        knownPaths.insert(path.toLower());
    // A file modified in the last 10000 ms may still be being written, so with one exception below
    // it waits for a later plan.
    const qint64 cutoff = QDateTime::currentMSecsSinceEpoch() - 10000;
    LocalFiles local(root);

    QHash<QString, QList<CloudFile>> vanished; // checksum → cloud files whose local file is gone
    for (const auto& [path, entry] : state.files) {
        const auto cloud = byId.constFind(entry.fileId);
        // Only an item the cloud still holds exactly as agreed can be the source of a move. Empty
        // files are left out because they all share one checksum, which says nothing about where
        // they went.
        if (cloud == byId.constEnd() || cloud->path != path || cloud->checksum != entry.checksum
            || entry.workspaceId != workspace.id || cloud->size <= 0 || local.exists(path))
            continue;
        vanished[entry.checksum].append(*cloud);
    }

    QList<QString> hashOrder;
    QHash<QString, QStringList> newByHash;
    const QStringList files = co_await localFilesUnder(root, *folder);
    for (const QString& rel : files) {
        const std::optional<Stamp> stamp = local.stamp(rel);
        const bool recent = stamp && stamp->modified > cutoff;
        const SyncEntry* entry = state.files.find(rel);
        // A recent file without an entry goes on when something has vanished, since it may be that
        // file under a new name; its digest decides below.
        if (recent && (entry || vanished.isEmpty()))
            continue;
        const auto cloud = byPath.constFind(rel.toLower());
        if (entry) {
            if (cloud == byPath.constEnd())
                continue;
            // If the cloud's item or content has changed since the last agreement, nothing is
            // planned, so a local edit does not replace a version not yet seen here.
            if (cloud->id == entry->fileId && cloud->checksum == entry->checksum) {
                const std::optional<QString> digest = co_await local.hash(rel);
                if (digest && *digest != notAFile && *digest != entry->checksum) {
                    const CloudFile* holder = nullptr;
                    for (const CloudFile& other : tree.files)
                        if (other.id != cloud->id && other.checksum == *digest && folderOf(other.path) == folderOf(rel))
                            holder = &other;
                    if (holder)
                        plan.adoptions.insert(rel, { *holder, *cloud });
                    else
                        plan.updates.insert(rel, *cloud);
                }
            }
            continue;
        }
        if (cloud != byPath.constEnd() || knownPaths.contains(rel.toLower()))
            continue;
        const std::optional<QString> digest = co_await local.hash(rel);
        if (!digest || *digest == notAFile)
            continue;
        // Content that matches nothing vanished means a plain new file, which waits until it is
        // older than the cutoff.
        if (recent && !vanished.contains(*digest))
            continue;
        // QHash has no stable order, so the order of first sighting is kept apart.
        if (!newByHash.contains(*digest))
            hashOrder.append(*digest);
        newByHash[*digest].append(rel);
    }
    for (const QString& digest : hashOrder) {
        const QStringList& paths = newByHash[digest];
        const QList<CloudFile> gone = vanished.value(digest);
        // Only a one-to-one match is a move. With one vanished file and two new ones of the same
        // content, either could be the moved one, so both are uploaded as new.
        if (gone.size() == 1 && paths.size() == 1)
            plan.moves.insert(paths.first(), gone.first());
        else
            plan.newFiles.append(paths);
    }
    // They were appended digest by digest, so the paths need sorting again.
    std::sort(plan.newFiles.begin(), plan.newFiles.end());
    co_return plan;
}

QCoro::Task<QList<UploadPlan>> planWorkspaces(HttpUploadRemote& remote, QString root, QList<SyncWorkspace> wanted)
{
    const SyncState state = SyncState::load(root);
    QList<UploadPlan> plans;
    for (const SyncWorkspace& ws : wanted) {
        const QString* folder = state.workspaces.find(ws.id);
        // A workspace without a folder name has nothing local to send, and its cloud tree is not
        // read.
        if (!folder)
            continue;
        const QString folderName = *folder;
        CloudTree tree = co_await readCloudTree(remote, ws.id, folderName, {});
        std::optional<UploadPlan> plan = co_await planUploads(root, ws, std::move(tree), state);
        if (plan)
            plans.append(std::move(*plan));
    }
    co_return plans;
}

QCoro::Task<UploadReport> runUploads(HttpUploadRemote& remote, QString root, QList<UploadPlan> plans, StopTest stop)
{
    // Loaded again rather than carried over from planning, so entries saved in between are not
    // overwritten with older ones.
    Uploader up { remote, LocalFiles(root), SyncState::load(root), {} };
    const auto failed = [&](const QString& name, const std::exception& e) {
        up.report.failures.append(name + QStringLiteral(": ") + describeError(e));
    };
    for (UploadPlan& plan : plans) {
        for (const auto& [path, cloud] : plan.moves) {
            // The break leaves this loop only; the later loops ask again and end at once while
            // stop() stays true.
            if (stop())
                break;
            try {
                co_await up.relocate(plan, path, cloud);
                ++up.report.renamed;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
        for (const auto& [path, pair] : plan.adoptions) {
            if (stop())
                break;
            try {
                // False means the local file disappeared after planning: it counts neither as
                // updated nor as a failure.
                if (co_await up.adopt(plan, path, pair.first, pair.second))
                    ++up.report.updated;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
        for (const auto& [path, cloud] : plan.updates) {
            if (stop())
                break;
            try {
                if (co_await up.send(plan, path, cloud))
                    ++up.report.updated;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
        for (const QString& path : plan.newFiles) {
            if (stop())
                break;
            try {
                // nullopt: there is no older version to trash afterwards.
                if (co_await up.send(plan, path, std::nullopt))
                    ++up.report.sent;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
    }
    co_return up.report;
}

} // namespace pellara::drive
