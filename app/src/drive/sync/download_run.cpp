#include "download_run.h"

#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/names.h"

#include <QFileInfo>

namespace pellara::drive {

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

QCoro::Task<> FileSyncer::sync(CloudFile file)
{
    _local.ensureFolder(folderOf(file.path));
    co_await _followRename(file);
    const SyncEntry* entry = _state.files.find(file.path);
    const std::optional<SyncEntry> known = entry ? std::optional<SyncEntry>(*entry) : std::nullopt;
    const std::optional<QString> localHash = co_await _localHash(file.path, known ? &*known : nullptr);
    const std::optional<QString> knownSum = known ? std::optional<QString>(known->checksum) : std::nullopt;
    switch (decide(knownSum, file.checksum, localHash)) {
    case SyncAction::upToDate:
        _remember(file.path, file, *localHash);
        ++_report.alreadyThere;
        break;
    case SyncAction::keepLocalEdit:
        _report.localEdits.append(file.path);
        break;
    case SyncAction::download:
    case SyncAction::update:
        co_await _replace(file, localHash);
        break;
    case SyncAction::conflict: {
        const auto [copy, same] = co_await _freeCopyPath(file);
        if (same) {
            _report.conflicts.append(copy);
            _markSeen(file);
        } else {
            Received fetched = co_await _fetch(file);
            co_await _saveCopy(file, std::move(fetched));
        }
        break;
    }
    }
}

QCoro::Task<std::optional<QString>> FileSyncer::_localHash(const QString& path, const SyncEntry* entry)
{
    if (entry) {
        const std::optional<Stamp> stamp = _local.stamp(path);
        if (stamp && stamp->size == entry->size && stamp->modified == entry->modified)
            co_return entry->checksum;
    }
    std::optional<QString> digest = co_await _local.hash(path);
    co_return digest;
}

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
        const std::optional<QString> now = co_await _local.hash(file.path);
        if (now == before) {
            // Nothing was there: the file is placed without replacing what may have appeared.
            const bool placed = before ? (_local.replaceWith(fetched.file, file.path), true)
                                       : _local.placeNew(fetched.file, file.path);
            if (placed) {
                _remember(file.path, file, fetched.digest);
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
            const auto [copy, same] = co_await _freeCopyPath(file, from);
            if (same) {
                _local.discard(fetched.file);
                _report.conflicts.append(copy);
                _markSeen(file);
                co_return;
            }
            if (file.aiExcluded) {
                _state.aiExcluded.insert(copy);
                _state.save();
            }
            if (_local.placeNew(fetched.file, copy)) {
                ++_report.downloaded;
                _report.conflicts.append(copy);
                _markSeen(file);
                co_return;
            }
            // Something took the name meanwhile: the next number.
            if (file.aiExcluded)
                _state.aiExcluded.erase(copy);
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

void FileSyncer::_markSeen(const CloudFile& file)
{
    if (!file.checksum.isEmpty())
        _state.files.insert(file.path, { file.id, file.workspaceId, file.checksum, -1, -1 });
}

void FileSyncer::_remember(const QString& path, const CloudFile& file, const QString& checksum)
{
    if (const std::optional<Stamp> stamp = _local.stamp(path))
        _state.files.insert(path, { file.id, file.workspaceId, checksum, stamp->size, stamp->modified });
}

QCoro::Task<std::pair<QString, bool>> FileSyncer::_freeCopyPath(const CloudFile& file, int from)
{
    for (int n = from;; ++n) {
        const QString candidate = cloudCopyPath(file.path, n);
        if (_cloudPaths.contains(candidate.toLower()))
            continue;
        if (!_local.exists(candidate))
            co_return std::pair { candidate, false };
        const std::optional<QString> digest = co_await _local.hash(candidate);
        if (digest && !file.checksum.isEmpty() && *digest == file.checksum)
            co_return std::pair { candidate, true };
    }
}

QCoro::Task<> FileSyncer::_followRename(const CloudFile& file)
{
    QString old;
    for (const auto& [path, entry] : _state.files)
        if (entry.fileId == file.id && entry.workspaceId == file.workspaceId) {
            old = path;
            break;
        }
    if (old.isEmpty() || old == file.path)
        co_return;
    if (const SyncEntry* here = _state.files.find(file.path); here && here->fileId == file.id)
        co_return;
    if (old.toLower() != file.path.toLower()) {
        if (_local.exists(file.path) || _cloudPaths.contains(old.toLower()))
            co_return;
    }
    const SyncEntry entry = *_state.files.find(old);
    const std::optional<QString> digest = co_await _local.hash(old);
    if (!digest || *digest != entry.checksum)
        co_return;
    _local.move(old, file.path);
    _state.files.remove(old);
    _state.files.insert(file.path, entry);
    _state.aiExcluded.erase(old);
    ++_report.moved;
}

void _findRemoved(SyncState& state, const LocalFiles& local, SyncReport& report, const QList<CloudTree>&,
    const QSet<QString>& workspaceIds, const QSet<QString>& cloudPaths)
{
    for (const QString& path : state.files.keys()) {
        const SyncEntry* entry = state.files.find(path);
        if (!entry || !workspaceIds.contains(entry->workspaceId) || cloudPaths.contains(path.toLower()))
            continue;
        if (local.exists(path)) {
            report.outsideCloud.append(path);
        } else {
            state.files.remove(path);
            state.aiExcluded.erase(path);
        }
    }
}

QCoro::Task<SyncReport> downloadWorkspaces(StopTest stop, Progress progress, HttpSyncRemote& remote, QString root,
    QSet<QString> offIds, QList<SyncWorkspace> wanted)
{
    SyncReport report;
    if (!QFileInfo(root).isDir()) {
        report.failures.append(
            QStringLiteral("A pasta \"") + root + QStringLiteral("\" não foi encontrada. Escolha a pasta de novo."));
        co_return report;
    }
    LocalFiles local(root);
    SyncState state = SyncState::load(root);
    QList<SyncWorkspace> readWorkspaces;
    QList<CloudTree> trees;
    for (const SyncWorkspace& ws : wanted) {
        if (stop())
            break;
        const bool knownBefore = state.workspaces.contains(ws.id);
        const QString folder = state.folderFor(ws.id, ws.label);
        try {
            CloudTree tree = co_await readCloudTree(remote, ws.id, folder, offIds);
            readWorkspaces.append(ws);
            trees.append(std::move(tree));
        } catch (const WorkspaceForbidden&) {
            if (!knownBefore)
                state.workspaces.remove(ws.id);
            report.forbidden.append(ws.label);
        } catch (const std::exception& e) {
            report.failures.append(ws.label + QStringLiteral(": ") + describeError(e));
        }
    }
    if (trees.isEmpty() && report.failures.isEmpty() && !stop())
        report.failures.append(QStringLiteral("Nenhum workspace pôde ser lido."));

    QList<CloudFile> files;
    QSet<QString> cloudPaths;
    QSet<QString> workspaceIds;
    for (qsizetype i = 0; i < trees.size(); ++i) {
        workspaceIds.insert(readWorkspaces[i].id);
        for (const CloudFile& file : trees[i].files) {
            files.append(file);
            cloudPaths.insert(file.path.toLower());
        }
    }
    for (const CloudTree& tree : trees) {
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
                } catch (const std::exception& e) {
                    report.failures.append(folder + QStringLiteral(": ") + describeError(e));
                }
            }
        int counter = 0;
        for (const CloudFile& file : files) {
            if (stop())
                break;
            if (progress)
                progress(counter, int(files.size()), file.path);
            try {
                co_await syncer.sync(file);
            } catch (const SyncCancelled&) {
                break;
            } catch (const std::exception& e) {
                report.failures.append(file.path + QStringLiteral(": ") + describeError(e));
            }
            ++counter;
            if (counter % 25 == 0)
                state.save();
        }
        report.stopped = stop();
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
