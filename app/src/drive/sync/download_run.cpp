/*
 * Brings the files of the wanted workspaces under the local root and records in SyncState what
 * both sides agreed on. downloadWorkspaces gathers trees, saves the exclusion marks, makes folders
 * and stamps files; then several FileQueue workers take files from one shared list and hand them
 * to one FileSyncer. A file that passes upToDate costs no wait; the others go through sync, which
 * follows a rename, hashes, asks `decide` and then binds, replaces or copies. Entries of written
 * files wait in _pending until commit has flushed them, so a commit has to follow the last worker.
 */
#include "download_run.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/names.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <vector>

namespace pellara::drive {

namespace {

// The state is saved during a run at most this often (and at its end): a crash loses what
// the next run then finds again by hashing.
constexpr qint64 saveIntervalMs = 2000;

// `size` and `modified` describe the local file and are compared with its stamp; the last two
// fields describe the cloud item and are compared with the listing.
SyncEntry seenEntry(const CloudFile& file, const QString& checksum, qint64 size, qint64 modified)
{
    return { file.id, file.workspaceId, checksum, size, modified, file.size, file.modified };
}

// What the files of one run share while several are synced at once.
struct FileQueue {
    FileQueue(FileSyncer& syncer, SyncReport& report, const StopTest& stop, const Progress& progress,
        QList<const CloudFile*> files)
        : syncer(syncer)
        , report(report)
        , stop(stop)
        , progress(progress)
        , files(std::move(files))
    {
        sinceSave.start();
        sinceTurn.start();
    }

    FileSyncer& syncer;
    SyncReport& report;
    const StopTest& stop;
    const Progress& progress;
    QList<const CloudFile*> files;
    QList<std::optional<Stamp>> stamps; // of each file, taken before the files are synced
    qsizetype next = 0;
    int handled = 0;
    bool cancelled = false;
    // By file, so the report lists them in the files' order whatever order they ended in.
    QMultiMap<qsizetype, QString> failures;
    QElapsedTimer sinceSave;
    QElapsedTimer sinceTurn;

    // Runs as several coroutines over the same queue. No co_await stands between the test of
    // `next` and its increment, so two workers cannot take the same file; anything read after a
    // co_await may have been changed by another worker.
    QCoro::Task<> work()
    {
        while (!cancelled && next < files.size()) {
            if (stop())
                break;
            const qsizetype index = next++;
            const CloudFile& file = *files[index];
            if (progress)
                progress(handled, int(files.size()), file.path);
            try {
                if (!syncer.upToDate(file, stamps.value(index)))
                    co_await syncer.sync(file);
            } catch (const SyncCancelled&) {
                cancelled = true;
                break;
            } catch (const std::exception& e) {
                failures.insert(index, file.path + QStringLiteral(": ") + describeError(e));
            }
            ++handled;
            // Both conditions have to hold: 25 files done after 500 ms save nothing, and the
            // question comes up again at 50. The timer restarts before the wait, so a worker that
            // reaches a multiple of 25 during the commit does not start another at once.
            if (handled % 25 == 0 && sinceSave.elapsed() >= saveIntervalMs) {
                sinceSave.restart();
                try {
                    co_await syncer.commit();
                } catch (const std::exception& e) {
                    failures.insert(index, describeError(e));
                }
            }
            if (sinceTurn.elapsed() >= uiSliceMs) {
                co_await nextTurn();
                sinceTurn.restart();
            }
        }
    }
};

} // namespace

QCoro::Task<std::shared_ptr<SyncState>> loadState(QString root)
{
    QFuture<std::shared_ptr<SyncState>> reading
        = QtConcurrent::run([root] { return std::make_shared<SyncState>(SyncState::load(root)); });
    std::shared_ptr<SyncState> state = co_await settled(std::move(reading));
    co_return state;
}

FileSyncer::FileSyncer(HttpSyncRemote& remote, LocalFiles& local, SyncState& state, SyncReport& report,
    QSet<QString> cloudPaths, StopTest stop)
    : _remote(remote)
    , _local(local)
    , _state(state)
    , _report(report)
    , _cloudPaths(std::move(cloudPaths))
    , _stop(std::move(stop))
{
}

// An item may be tied to several paths; the first one met in the state is kept. Once built, the
// index stays right because FileSyncer changes entries through _bind and _unbind.
const QHash<QString, QString>& FileSyncer::_paths()
{
    if (!_pathOfItem) {
        _pathOfItem.emplace();
        _pathOfItem->reserve(_state.files.size());
        for (const auto& [path, entry] : _state.files)
            if (!_pathOfItem->contains(entry.fileId))
                _pathOfItem->insert(entry.fileId, path);
    }
    return *_pathOfItem;
}

void FileSyncer::_bind(const QString& path, const SyncEntry& entry)
{
    // Another item's entry at this path is unbound first; otherwise the index would go on naming
    // this path for that item, and _followRename could later move the wrong file.
    if (const SyncEntry* before = _state.files.find(path); before && before->fileId != entry.fileId)
        _unbind(path);
    _state.files.insert(path, entry);
    if (_pathOfItem)
        _pathOfItem->insert(entry.fileId, path);
}

void FileSyncer::_unbind(const QString& path)
{
    const SyncEntry* entry = _state.files.find(path);
    if (!entry)
        return;
    // The index is cleaned while `entry` still points at a live record, and only if it names this
    // very path: an item also tied to another path keeps that one.
    if (_pathOfItem && _pathOfItem->value(entry->fileId) == path)
        _pathOfItem->remove(entry->fileId);
    _state.files.remove(path);
}

void FileSyncer::_ensureFolder(const QString& folder)
{
    if (_ensured.contains(folder))
        return;
    _local.ensureFolder(folder);
    _ensured.insert(folder);
}

QCoro::Task<> FileSyncer::commit()
{
    if (!_pending.isEmpty()) {
        // The list is taken before the flush, so files other workers write during the wait stay
        // for the next commit. Binding comes after the flush: were entry A saved and the file cut
        // short by a crash, the next run would see agreed A, cloud A, local B, and keep the
        // damaged file as a local edit.
        const QList<std::pair<QString, SyncEntry>> durable = std::exchange(_pending, {});
        co_await _local.flush();
        for (const auto& [path, entry] : durable)
            _bind(path, entry);
    }
    _state.save();
}

bool FileSyncer::upToDate(const CloudFile& file, const std::optional<Stamp>& stamp)
{
    const SyncEntry* entry = _state.files.find(file.path);
    // A missing stamp leaves nothing to compare, so the file goes to sync. So does one whose entry
    // came from _markSeen, as its size of -1 equals no real file's size.
    if (!stamp || !entry || entry->fileId != file.id || entry->workspaceId != file.workspaceId
        || stamp->size != entry->size || stamp->modified != entry->modified
        || knownCloudSum(entry, file) != entry->checksum)
        return false;
    // Bound again although the content is the same, to take over the cloud's present size and time
    // for the next comparison without a checksum.
    _bind(file.path, seenEntry(file, entry->checksum, entry->size, entry->modified));
    ++_report.alreadyThere;
    return true;
}

QCoro::Task<> FileSyncer::sync(CloudFile file)
{
    // The folder has to exist before _followRename moves a file into it, and the rename has to be
    // followed before the lookup, which then finds the entry under the new path.
    _ensureFolder(folderOf(file.path));
    co_await _followRename(file);
    const SyncEntry* entry = _state.files.find(file.path);
    // Copied, since other workers may change the state during the waits below.
    const std::optional<SyncEntry> known = entry ? std::optional<SyncEntry>(*entry) : std::nullopt;
    std::optional<Stamp> stamp;
    const std::optional<QString> localHash = co_await _localHash(file.path, known ? &*known : nullptr, &stamp);
    const std::optional<QString> knownSum = known ? std::optional<QString>(known->checksum) : std::nullopt;
    // The entry's own item is compared by what is known of it; another item at this path by
    // its checksum alone.
    const QString cloudSum = knownCloudSum(known ? &*known : nullptr, file);
    switch (decide(knownSum, cloudSum, localHash)) {
    case SyncAction::upToDate:
        // The stamp dates from before the hashing: an edit made while the file was being read
        // gives a different stamp later, and is found by the next run.
        _remember(file.path, file, *localHash, false, stamp);
        ++_report.alreadyThere;
        break;
    // The entry keeps the agreed size and time, not those of the edited file. With agreed A at 100
    // bytes and an edit of 120, storing 120 would make the stamps match and pass the edit off as
    // A.
    case SyncAction::keepLocalEdit:
        // The path now stands for this item, whose content is still the agreed one.
        _bind(file.path, seenEntry(file, known->checksum, known->size, known->modified));
        _report.localEdits.append(file.path);
        break;
    case SyncAction::download:
    case SyncAction::update:
        co_await _replace(file, localHash);
        break;
    case SyncAction::conflict: {
        if (!file.checksum.isEmpty()) {
            const auto [copy, same] = co_await _freeCopyPath(file, file.checksum);
            if (same) {
                _report.conflicts.append(copy);
                _markSeen(file, file.checksum, false);
                break;
            }
        }
        Received fetched = co_await _fetch(file);
        if (file.checksum.isEmpty()) {
            // Without a checksum the cloud's content is known only now.
            if (fetched.digest == localHash) {
                _local.discard(fetched.file);
                _remember(file.path, file, fetched.digest, false, stamp);
                ++_report.alreadyThere;
                break;
            }
            // The listing could not show it, yet the cloud still has the agreed content, so the
            // local file alone was edited. Binding stores the listed size and time, which spares
            // the next run this download.
            if (known && fetched.digest == known->checksum) {
                _local.discard(fetched.file);
                _bind(file.path, seenEntry(file, known->checksum, known->size, known->modified));
                _report.localEdits.append(file.path);
                break;
            }
        }
        co_await _saveCopy(file, std::move(fetched));
        break;
    }
    }
}

QCoro::Task<std::optional<QString>> FileSyncer::_localHash(
    const QString& path, const SyncEntry* entry, std::optional<Stamp>* stamp)
{
    const std::optional<Stamp> now = _local.stamp(path);
    if (stamp)
        *stamp = now;
    if (entry && now && now->size == entry->size && now->modified == entry->modified)
        co_return entry->checksum;
    if (!now && !_local.exists(path))
        co_return std::nullopt;
    std::optional<QString> digest = co_await _local.hash(path);
    co_return digest;
}

// The received file belongs to the caller, which has to place it or discard it.
QCoro::Task<Received> FileSyncer::_fetch(const CloudFile& file)
{
    std::unique_ptr<ByteStream> stream = co_await _remote.download(file.workspaceId, file.id, file.size);
    Received received = co_await _local.receive(*stream, _stop, file.checksum, file.size);
    co_return received;
}

QCoro::Task<> FileSyncer::_replace(const CloudFile& file, std::optional<QString> before)
{
    Received fetched = co_await _fetch(file);
    try {
        // Hashed afresh, without the shortcut by stamp, because the file may have been edited
        // during the download. If it was A before and is B now, or placeNew finds the name taken,
        // the download is kept as a copy instead.
        const std::optional<QString> now = co_await _local.hash(file.path);
        if (now == before) {
            // Nothing was there: the file is placed without replacing what may have appeared.
            const bool placed = before ? (_local.replaceWith(fetched.file, file.path), true)
                                       : _local.placeNew(fetched.file, file.path);
            if (placed) {
                _remember(file.path, file, fetched.digest, true);
                ++_report.downloaded;
                co_return;
            }
        }
    } catch (...) {
        _local.discard(fetched.file);
        throw;
    }
    co_await _saveCopy(file, std::move(fetched));
}

QCoro::Task<> FileSyncer::_saveCopy(const CloudFile& file, Received fetched)
{
    try {
        int from = 1;
        for (;;) {
            const auto [copy, same] = co_await _freeCopyPath(file, fetched.digest, from);
            if (same) {
                _local.discard(fetched.file);
                _report.conflicts.append(copy);
                _markSeen(file, fetched.digest, false);
                co_return;
            }
            if (file.aiExcluded) {
                // Marked and saved before the file appears, so the copy does not stand on disk
                // without its exclusion, even after a crash in between.
                _state.aiExcluded.insert(copy);
                _state.save();
            }
            if (_local.placeNew(fetched.file, copy)) {
                ++_report.downloaded;
                _report.conflicts.append(copy);
                _markSeen(file, fetched.digest, true);
                co_return;
            }
            // Something took the name meanwhile: the next number.
            if (file.aiExcluded)
                _state.aiExcluded.erase(copy);
            // _freeCopyPath returns a path without its number, so the number is found again by
            // counting: if copy 3 was taken, the search goes on from 4.
            from = 1;
            while (cloudCopyPath(file.path, from) != copy)
                ++from;
            ++from;
        }
    } catch (...) {
        _local.discard(fetched.file);
        throw;
    }
}

void FileSyncer::_markSeen(const CloudFile& file, const QString& checksum, bool written)
{
    // The entry is stored under the original path, not the copy's, and with -1 for size and time
    // so that the local file is hashed next time. Agreed C, cloud C, local L then gives
    // keepLocalEdit, and the same conflict makes no second copy.
    const SyncEntry entry = seenEntry(file, checksum, -1, -1);
    if (written)
        _pending.append({ file.path, entry });
    else
        _bind(file.path, entry);
}

void FileSyncer::_remember(
    const QString& path, const CloudFile& file, const QString& checksum, bool written, std::optional<Stamp> stamp)
{
    if (!stamp)
        stamp = _local.stamp(path);
    if (!stamp)
        return;
    const SyncEntry entry = seenEntry(file, checksum, stamp->size, stamp->modified);
    if (written)
        _pending.append({ path, entry });
    else
        _bind(path, entry);
}

QCoro::Task<std::pair<QString, bool>> FileSyncer::_freeCopyPath(const CloudFile& file, QString digest, int from)
{
    // A name that belongs to a cloud file of this run is passed over even while it is free on
    // disk. The second of the pair tells whether the candidate already holds `digest`; an empty
    // digest matches nothing.
    for (int n = from;; ++n) {
        const QString candidate = cloudCopyPath(file.path, n);
        if (_cloudPaths.contains(candidate))
            continue;
        if (!_local.exists(candidate))
            co_return std::pair { candidate, false };
        std::optional<QString> held;
        try {
            held = co_await _local.hash(candidate);
        } catch (const FileSystemError&) {
            continue; // unreadable: not this version, and not to be replaced
        }
        if (held && !digest.isEmpty() && *held == digest)
            co_return std::pair { candidate, true };
    }
}

// Moves a local file only when it holds exactly the agreed content. An edited one stays at its old
// path, and sync goes on with the new path as if no rename had been seen.
QCoro::Task<> FileSyncer::_followRename(const CloudFile& file)
{
    const QString old = _paths().value(file.id);
    if (old.isEmpty() || old == file.path)
        co_return;
    if (const SyncEntry* here = _state.files.find(file.path); here && here->fileId == file.id)
        co_return;
    // Another file stands at the new path (on a disk that folds case, the same file may), or
    // another cloud file now lives at the old one.
    if ((_local.exists(file.path) && !_local.sameFile(old, file.path)) || _cloudPaths.contains(old))
        co_return;
    const SyncEntry* found = _state.files.find(old);
    if (!found || found->workspaceId != file.workspaceId)
        co_return;
    const SyncEntry entry = *found;
    const std::optional<QString> digest = co_await _localHash(old, &entry);
    if (!digest || *digest != entry.checksum)
        co_return;
    // Moved before the state changes: if the move throws, the entry still names the place where
    // the file lies.
    _local.move(old, file.path);
    _unbind(old);
    _bind(file.path, entry);
    _state.aiExcluded.erase(old);
    ++_report.moved;
}

void _findRemoved(SyncState& state, const LocalFiles& local, SyncReport& report, const QList<CloudTree>&,
    const QSet<QString>& workspaceIds, const QSet<QString>& cloudPaths)
{
    QStringList gone;
    for (const auto& [path, entry] : state.files) {
        // Workspaces not read in this run are passed over, since their missing files say nothing.
        // A file still on disk keeps its entry and is merely reported; one gone on both sides
        // loses it.
        if (!workspaceIds.contains(entry.workspaceId) || cloudPaths.contains(path))
            continue;
        if (local.exists(path))
            report.outsideCloud.append(path);
        else
            gone.append(path);
    }
    for (const QString& path : std::as_const(gone)) {
        state.files.remove(path);
        state.aiExcluded.erase(path);
    }
}

QCoro::Task<SyncReport> downloadWorkspaces(StopTest stop, Progress progress, HttpSyncRemote& remote, QString root,
    QSet<QString> offIds, QList<SyncWorkspace> wanted, ReadAlready read)
{
    SyncReport report;
    if (!QFileInfo(root).isDir()) {
        report.failures.append(
            QStringLiteral("A pasta \"") + root + QStringLiteral("\" não foi encontrada. Escolha a pasta de novo."));
        co_return report;
    }
    LocalFiles local(root);
    // The state the upload half planned from is the one on disk while it changed nothing.
    const bool planned = read.state && read.state->root == root;
    if (!planned)
        read.state = co_await loadState(root);
    // Moved out when this run is the sole owner, else copied, because the changes made here must
    // not reach another holder.
    SyncState state = read.state.use_count() == 1 ? std::move(*read.state) : SyncState(*read.state);
    read.state.reset();
    QHash<QString, ReadTree>& current = read.trees;
    if (!planned)
        current.clear();
    QList<SyncWorkspace> readWorkspaces;
    QList<CloudTree> trees;
    QList<QList<std::optional<Stamp>>> listedStamps; // by tree, where the upload half listed them
    for (const SyncWorkspace& ws : wanted) {
        if (stop())
            break;
        // Asked before folderFor, which may add the workspace to the state.
        const bool knownBefore = state.workspaces.contains(ws.id);
        const QString folder = state.folderFor(ws.id, ws.label);
        if (const auto earlier = current.find(ws.id); earlier != current.end() && knownBefore) {
            readWorkspaces.append(ws);
            // Left-out items change the list of files, and the stamps no longer line up.
            listedStamps.append(offIds.isEmpty() ? std::move(earlier->stamps) : QList<std::optional<Stamp>>());
            trees.append(withoutOff(std::move(earlier->tree), offIds));
            current.erase(earlier);
            continue;
        }
        try {
            CloudTree tree = co_await readCloudTree(remote, ws.id, folder, offIds, &state);
            readWorkspaces.append(ws);
            listedStamps.append(QList<std::optional<Stamp>>());
            trees.append(std::move(tree));
        } catch (const WorkspaceForbidden&) {
            // A new workspace that may not be read leaves no folder name behind; one known before
            // keeps its own.
            if (!knownBefore)
                state.workspaces.remove(ws.id);
            report.forbidden.append(ws.label);
        } catch (const std::exception& e) {
            report.failures.append(ws.label + QStringLiteral(": ") + describeError(e));
        }
    }
    if (trees.isEmpty() && report.failures.isEmpty() && !stop())
        report.failures.append(QStringLiteral("Nenhum workspace pôde ser lido."));

    // These point into `trees`, which must not change until the workers have ended.
    QList<const CloudFile*> files;
    QSet<QString> cloudPaths;
    QSet<QString> workspaceIds;
    for (qsizetype i = 0; i < trees.size(); ++i) {
        workspaceIds.insert(readWorkspaces[i].id);
        for (const CloudFile& file : trees[i].files) {
            files.append(&file);
            cloudPaths.insert(file.path);
        }
    }
    for (const CloudTree& tree : trees) {
        // Cleared first and then set, so a folder in both lists ends up marked. Paths of
        // workspaces that were not read keep their marks.
        for (const QString& folder : tree.folders)
            state.aiExcluded.erase(folder);
        for (const QString& folder : tree.aiFolders)
            state.aiExcluded.insert(folder);
        for (const CloudFile& file : tree.files) {
            if (file.aiExcluded)
                state.aiExcluded.insert(file.path);
            else
                state.aiExcluded.erase(file.path);
        }
    }

    FileSyncer syncer(remote, local, state, report, cloudPaths, stop);
    try {
        state.save();
        for (const CloudTree& tree : trees)
            for (const QString& folder : tree.folders) {
                try {
                    local.ensureFolder(folder);
                    syncer.ensured(folder);
                } catch (const std::exception& e) {
                    report.failures.append(folder + QStringLiteral(": ") + describeError(e));
                }
            }
        // The stamps of all files before any is synced (most are as agreed): those the upload
        // half listed, the others in one pass off the UI thread.
        QList<std::optional<Stamp>> stamps;
        if (listedStamps.size() == 1 && listedStamps.first().size() == files.size())
            stamps = std::move(listedStamps.first()); // one workspace, as listed
        else
            for (qsizetype t = 0; t < trees.size(); ++t)
                for (qsizetype i = 0; i < trees[t].files.size(); ++i)
                    stamps.append(listedStamps[t].value(i));
        listedStamps.clear();
        QStringList unlisted;
        QList<qsizetype> unlistedAt;
        // Stamps [a, none, b, none] give unlistedAt [1, 3], so the second answer goes back to
        // index 3.
        for (qsizetype i = 0; i < stamps.size(); ++i)
            if (!stamps[i]) {
                unlisted.append(files[i]->path);
                unlistedAt.append(i);
            }
        const QList<std::optional<Stamp>> looked = co_await local.stamps(std::move(unlisted));
        for (qsizetype i = 0; i < looked.size(); ++i)
            stamps[unlistedAt[i]] = looked[i];
        FileQueue queue(syncer, report, stop, progress, std::move(files));
        queue.stamps = std::move(stamps);
        std::vector<QCoro::Task<>> workers;
        for (int i = 0; i < parallelDownloads; ++i)
            workers.push_back(queue.work());
        // Every worker is awaited, also after one failed: they use this frame.
        std::exception_ptr failure;
        for (QCoro::Task<>& worker : workers) {
            try {
                co_await std::move(worker);
            } catch (...) {
                failure = failure ? failure : std::current_exception();
            }
        }
        for (const QString& text : std::as_const(queue.failures))
            report.failures.append(text);
        if (failure)
            std::rethrow_exception(failure);
        report.stopped = stop();
        co_await syncer.commit();
        // Left-out items are absent from cloudPaths and would look removed from the cloud; after a
        // stop, some renames may not have been followed yet.
        if (!report.stopped && offIds.isEmpty())
            _findRemoved(state, local, report, trees, workspaceIds, cloudPaths);
        state.save();
        local.removeTemporaries();
    } catch (const std::exception& e) {
        report.failures.append(describeError(e));
    }
    co_return report;
}

} // namespace pellara::drive
