#include "upload_run.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/local_files.h"
#include "drive/sync/names.h"
#include "drive/sync/sha256.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace pellara::drive {

namespace {

struct Listed {
    QString rel;
    Stamp stamp;
    bool operator<(const Listed& other) const { return rel < other.rel; }
};

} // namespace

} // namespace pellara::drive

// Relocatable: a long listing grows in place instead of being copied whole.
Q_DECLARE_TYPEINFO(pellara::drive::Listed, Q_RELOCATABLE_TYPE);

namespace pellara::drive {

namespace {

struct Listing {
    QList<Listed> files; // sorted by path
    QStringList unreadable; // path + ": " + why
    std::exception_ptr failure; // the worker's error, rethrown on the UI thread
};

Stamp stampOf(const struct stat& st)
{
    return { qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 };
}

// Lists `rel` and its folders, with each regular file's stamp (one fstatat beside its folder,
// no walk of the whole path). The result shares the texts of the paths `state` (when given,
// and unchanged meanwhile) holds.
void walk(const QString& root, const QString& rel, const SyncState* state, Listing& out)
{
    const QString path = root + QLatin1Char('/') + rel;
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        throw FileSystemError(
            QStringLiteral("não foi possível listar a pasta"), path, QString::fromLocal8Bit(std::strerror(errno)));
    QStringList folders;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const QString name = QFile::decodeName(bytes);
        if (neverUpload(name))
            continue;
        struct stat st { };
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type != DT_DIR && type != DT_REG)
            continue; // links and everything else
        if (QFile::encodeName(name) != bytes) {
            out.unreadable.append(rel + QLatin1Char('/') + name + QStringLiteral(": o nome não é UTF-8 válido"));
            continue;
        }
        QString child = rel + QLatin1Char('/') + name;
        if (type == DT_DIR) {
            folders.append(child);
            continue;
        }
        if (state)
            if (const auto* known = state->files.findPair(child))
                child = known->first;
        out.files.append({ child, stampOf(st) });
    }
    const int error = errno;
    ::closedir(dir);
    if (error)
        throw FileSystemError(
            QStringLiteral("não foi possível listar a pasta"), path, QString::fromLocal8Bit(std::strerror(error)));
    for (const QString& folder : folders)
        walk(root, folder, state, out);
}

QCoro::Task<Listing> listLocal(QString root, QString folder, std::shared_ptr<const SyncState> state = {})
{
    // The state is read from the worker while nobody changes it (it is only planned from).
    QFuture<Listing> listing = QtConcurrent::run([root, folder, state] {
        Listing out;
        if (!QFileInfo(root + QLatin1Char('/') + folder).isDir())
            return out;
        try {
            walk(root, folder, state.get(), out);
        } catch (...) {
            out.failure = std::current_exception();
        }
        std::sort(out.files.begin(), out.files.end());
        return out;
    });
    Listing out = co_await settled(std::move(listing));
    if (out.failure)
        std::rethrow_exception(out.failure);
    co_return out;
}

// The state is saved during an upload run at most this often (and at its end): a crash
// loses entries the next sync finds again (the cloud holds what was sent).
constexpr qint64 uploadSaveIntervalMs = 2000;

// What one run does with one plan.
struct Uploader {
    Uploader(HttpUploadRemote& remote, QString root, std::shared_ptr<SyncState> state)
        : remote(remote)
        , local(std::move(root))
        , shared(std::move(state))
        , state(*shared)
    {
        sinceSave.start();
    }

    HttpUploadRemote& remote;
    LocalFiles local;
    std::shared_ptr<SyncState> shared;
    SyncState& state;
    UploadReport report;
    QElapsedTimer sinceSave;

    void saveSoon()
    {
        if (sinceSave.elapsed() < uploadSaveIntervalMs)
            return;
        state.save();
        sinceSave.restart();
    }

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
        const SyncEntry moved = *entry;
        state.files.remove(cloud.path);
        state.files.insert(newPath, moved);
        saveSoon();
    }

    // After an upload whose answer never came: the item it made, when the folder now holds
    // one of the name sent, with the content of the file, that was not there when the plan
    // was made and that no other local file stands for.
    QCoro::Task<std::optional<DriveItem>> lookFor(UploadPlan& plan, std::optional<QString> parent, QString name,
        QString rel, const QSet<QString>& before)
    {
        const std::optional<QString> digest = co_await local.hash(rel);
        if (!digest || *digest == notAFile)
            co_return std::nullopt;
        QSet<QString> tied;
        for (const auto& [path, entry] : state.files)
            if (entry.workspaceId == plan.workspace.id && path != rel)
                tied.insert(entry.fileId);
        const QList<DriveItem> items = co_await remote.children(plan.workspace.id, parent);
        for (const DriveItem& item : items)
            if (!item.isFolder && !item.isTrashed && item.name == name && item.checksum.toLower() == *digest
                && !before.contains(item.id) && !tied.contains(item.id))
                co_return item;
        co_return std::nullopt;
    }

    // Whether the item holds `digest`: by its checksum, else by reading it back.
    QCoro::Task<bool> holds(UploadPlan& plan, DriveItem item, QString digest)
    {
        if (!item.checksum.isEmpty())
            co_return item.checksum.toLower() == digest;
        std::unique_ptr<ByteStream> stream = co_await remote.download(plan.workspace.id, item.id, item.sizeBytes);
        Sha256 sha;
        qint64 count = 0;
        while (const std::optional<QByteArray> chunk = co_await stream->next()) {
            sha.add(*chunk);
            count += chunk->size();
        }
        co_return count == item.sizeBytes && sha.hex() == digest;
    }

    // False when the file is gone: nothing was sent.
    QCoro::Task<bool> send(UploadPlan& plan, QString rel, std::optional<CloudFile> replacing, const QSet<QString>& before)
    {
        const std::optional<Stamp> stamp = local.stamp(rel);
        if (!stamp)
            co_return false;
        const std::optional<QString> parent = co_await parentOf(plan, rel);
        const QString name = lastSegment(rel);
        const QString file = local.full(rel);
        std::optional<HttpUploadRemote::Uploaded> uploaded;
        std::exception_ptr failure;
        try {
            uploaded = co_await remote.upload(plan.workspace.id, parent, name, file);
        } catch (const DriveUnauthorized&) {
            throw;
        } catch (const WorkspaceForbidden&) {
            throw;
        } catch (const FileSystemError&) {
            throw; // the file could not be read: nothing went out
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (failure) {
            // The answer may be lost while the upload was made: look before anything else.
            std::optional<DriveItem> found;
            try {
                found = co_await lookFor(plan, parent, name, rel, before);
            } catch (const std::exception&) {
            }
            if (!found)
                std::rethrow_exception(failure);
            uploaded = HttpUploadRemote::Uploaded { *found, found->checksum.toLower() };
        }
        if (!uploaded)
            co_return false;
        const QString cloudSum = uploaded->item.checksum.toLower();
        if (!cloudSum.isEmpty() && cloudSum != uploaded->sentDigest) {
            // The service holds other bytes than were sent: that copy goes, the old one stays.
            const QString badId = uploaded->item.id;
            try {
                co_await remote.trash(plan.workspace.id, badId);
            } catch (...) {
            }
            throw FormatError(QStringLiteral("o conteúdo enviado não confere com o da nuvem"));
        }
        state.files.insert(rel,
            { uploaded->item.id, plan.workspace.id, cloudSum.isEmpty() ? uploaded->sentDigest : cloudSum, stamp->size,
                stamp->modified, uploaded->item.sizeBytes, changedAt(uploaded->item) });
        saveSoon();
        // Only a version known to hold what was sent replaces the old one.
        if (replacing && co_await holds(plan, uploaded->item, uploaded->sentDigest))
            co_await retire(plan, replacing->id);
        co_return true;
    }

    // Trashes a replaced version, with a second try when the first fails: left in place,
    // the old version would stand beside the new one as a twin of its name.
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

QCoro::Task<QStringList> localFilesUnder(QString root, QString folder)
{
    const Listing listing = co_await listLocal(root, folder);
    QStringList files;
    files.reserve(listing.files.size());
    for (const Listed& file : listing.files)
        files.append(file.rel);
    co_return files;
}

namespace {

// Whether the workspace has anything to compare with: its folder and an entry of it.
const QString* plannedFolder(const SyncWorkspace& workspace, const SyncState& state)
{
    const QString* folder = state.workspaces.find(workspace.id);
    if (!folder)
        return nullptr;
    for (const auto& [path, entry] : state.files)
        if (entry.workspaceId == workspace.id)
            return folder;
    return nullptr;
}

QCoro::Task<UploadPlan> planFrom(
    QString root, SyncWorkspace workspace, QString folderName, CloudTree tree, const SyncState& state, Listing listing)
{
    UploadPlan plan { workspace, folderName, std::move(tree), {}, {}, {}, {}, {}, {} };
    plan.stamps.resize(plan.tree.files.size());

    QHash<QString, const CloudFile*> byId;
    byId.reserve(plan.tree.files.size());
    for (const CloudFile& file : std::as_const(plan.tree.files))
        byId.insert(file.id, &file);
    // The cloud file at a path: a known file's own item is found through its id; the index by
    // path is made only when another file needs it.
    std::optional<QHash<QString, const CloudFile*>> byPath;
    const auto cloudAt = [&](const QString& rel, const SyncEntry* entry) -> const CloudFile* {
        if (entry)
            if (const CloudFile* own = byId.value(entry->fileId); own && own->path == rel)
                return own;
        if (!byPath) {
            byPath.emplace();
            byPath->reserve(plan.tree.files.size());
            for (const CloudFile& file : std::as_const(plan.tree.files))
                byPath->insert(file.path, &file);
        }
        return byPath->value(rel);
    };
    const qint64 cutoff = QDateTime::currentMSecsSinceEpoch() - 10000;
    LocalFiles local(root);

    plan.unreadable = std::move(listing.unreadable);
    // Known files gone from here (candidates for renames and moves here), by checksum. Only
    // a file without an entry can be one of them moved: they are looked for at the first.
    std::optional<QHash<QString, QList<CloudFile>>> vanishedFiles;
    const auto vanished = [&]() -> const QHash<QString, QList<CloudFile>>& {
        if (vanishedFiles)
            return *vanishedFiles;
        vanishedFiles.emplace();
        const auto listed = [&](const QString& path) {
            return std::binary_search(listing.files.cbegin(), listing.files.cend(), Listed { path, {} });
        };
        for (const auto& [path, entry] : state.files) {
            if (entry.workspaceId != workspace.id)
                continue;
            const CloudFile* cloud = byId.value(entry.fileId);
            if (!cloud || cloud->path != path || !cloudUnchanged(entry, *cloud) || cloud->size <= 0 || listed(path)
                || local.exists(path))
                continue;
            (*vanishedFiles)[entry.checksum].append(*cloud);
        }
        return *vanishedFiles;
    };

    QList<QString> hashOrder;
    QHash<QString, QStringList> newByHash;
    // A file that cannot be read is named in the run's report, never skipped without a word.
    const auto hashOf = [&](const QString& rel) -> QCoro::Task<std::optional<QString>> {
        try {
            std::optional<QString> digest = co_await local.hash(rel);
            co_return digest;
        } catch (const FileSystemError& e) {
            plan.unreadable.append(rel + QStringLiteral(": ") + describeError(e));
            co_return std::nullopt;
        }
    };
    QElapsedTimer slice;
    slice.start();
    for (const Listed& file : std::as_const(listing.files)) {
        if (slice.elapsed() >= uiSliceMs) {
            co_await nextTurn();
            slice.restart();
        }
        const QString& rel = file.rel;
        const Stamp& stamp = file.stamp;
        const bool recent = stamp.modified > cutoff;
        const SyncEntry* entry = state.files.find(rel);
        if (recent && (entry || vanished().isEmpty()))
            continue;
        const CloudFile* cloud = cloudAt(rel, entry);
        if (cloud)
            plan.stamps[cloud - plan.tree.files.constData()] = stamp;
        if (entry) {
            // Unchanged here: nothing to send, nothing to read.
            if (stamp.size == entry->size && stamp.modified == entry->modified)
                continue;
            if (!cloud) {
                // An edit of a file the cloud renamed or moved: it goes up as a file of its
                // own where it is, beside the cloud's renamed one. A file the cloud deleted
                // stays here only (the download names it).
                const CloudFile* moved = byId.value(entry->fileId);
                if (!moved || !cloudUnchanged(*entry, *moved))
                    continue;
                const std::optional<QString> digest = co_await hashOf(rel);
                if (digest && *digest != notAFile && *digest != entry->checksum)
                    plan.newFiles.append(rel);
                continue;
            }
            if (cloud->id == entry->fileId && cloudUnchanged(*entry, *cloud)) {
                const std::optional<QString> digest = co_await hashOf(rel);
                if (digest && *digest != notAFile && *digest != entry->checksum)
                    plan.updates.insert(rel, *cloud);
            }
            // In every other case the cloud changed too: the download's conflict handling.
            continue;
        }
        if (cloud)
            continue; // the download adopts it or copies the cloud version
        const std::optional<QString> digest = co_await hashOf(rel);
        if (!digest || *digest == notAFile)
            continue;
        if (recent && !vanished().contains(*digest))
            continue;
        if (!newByHash.contains(*digest))
            hashOrder.append(*digest);
        newByHash[*digest].append(rel);
    }
    for (const QString& digest : hashOrder) {
        const QStringList& paths = newByHash[digest];
        const QList<CloudFile> gone = vanished().value(digest);
        if (gone.size() == 1 && paths.size() == 1)
            plan.moves.insert(paths.first(), gone.first());
        else
            plan.newFiles.append(paths);
    }
    std::sort(plan.newFiles.begin(), plan.newFiles.end());
    co_return plan;
}

} // namespace

QCoro::Task<std::optional<UploadPlan>> planUploads(
    QString root, SyncWorkspace workspace, CloudTree tree, const SyncState& state)
{
    const QString* folder = plannedFolder(workspace, state);
    if (!folder)
        co_return std::nullopt;
    const QString folderName = *folder;
    Listing listing = co_await listLocal(root, folderName);
    UploadPlan plan = co_await planFrom(root, workspace, folderName, std::move(tree), state, std::move(listing));
    co_return plan;
}

QCoro::Task<QList<UploadPlan>> planWorkspaces(HttpUploadRemote& remote, QString root, QList<SyncWorkspace> wanted)
{
    const std::shared_ptr<SyncState> state = co_await loadState(root);
    QList<UploadPlan> plans;
    for (const SyncWorkspace& ws : wanted) {
        // A workspace with nothing to compare with gets no plan: its tree is not even read.
        const QString* folder = plannedFolder(ws, *state);
        if (!folder)
            continue;
        const QString folderName = *folder;
        // The local files are listed while the cloud's tree is read.
        QCoro::Task<Listing> listing = listLocal(root, folderName, state);
        CloudTree tree = co_await readCloudTree(remote, ws.id, folderName, {}, state.get());
        Listing files = co_await std::move(listing);
        UploadPlan plan = co_await planFrom(root, ws, folderName, std::move(tree), *state, std::move(files));
        plan.state = state;
        plans.append(std::move(plan));
    }
    co_return plans;
}

QCoro::Task<UploadReport> runUploads(HttpUploadRemote& remote, QString root, QList<UploadPlan> plans, StopTest stop)
{
    // Nothing to do is common and cheap: the state is not even read.
    const bool idle = std::all_of(plans.cbegin(), plans.cend(), [](const UploadPlan& plan) {
        return plan.newFiles.isEmpty() && plan.updates.isEmpty() && plan.moves.isEmpty() && plan.unreadable.isEmpty();
    });
    if (idle)
        co_return UploadReport {};
    // The state the plans were made from is the one on disk: it is worked on, not read again.
    std::shared_ptr<SyncState> planned = plans.first().state;
    for (const UploadPlan& plan : plans)
        if (plan.state != planned)
            planned.reset();
    if (!planned || planned->root != root)
        planned = co_await loadState(root);
    Uploader up(remote, root, std::move(planned));
    const auto failed = [&](const QString& name, const std::exception& e) {
        up.report.failures.append(name + QStringLiteral(": ") + describeError(e));
    };
    for (UploadPlan& plan : plans) {
        up.report.failures.append(plan.unreadable);
        // The items the cloud had when the plan was made: an upload's lost answer is looked
        // for among the others only.
        QSet<QString> before;
        before.reserve(plan.tree.files.size());
        for (const CloudFile& file : plan.tree.files)
            before.insert(file.id);
        for (const auto& [path, cloud] : plan.moves) {
            if (stop())
                break;
            try {
                co_await up.relocate(plan, path, cloud);
                ++up.report.renamed;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
        for (const auto& [path, cloud] : plan.updates) {
            if (stop())
                break;
            try {
                if (co_await up.send(plan, path, cloud, before))
                    ++up.report.updated;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
        for (const QString& path : plan.newFiles) {
            if (stop())
                break;
            try {
                if (co_await up.send(plan, path, std::nullopt, before))
                    ++up.report.sent;
            } catch (const std::exception& e) {
                failed(path, e);
            }
        }
    }
    try {
        up.state.save();
    } catch (const std::exception& e) {
        up.report.failures.append(describeError(e));
    }
    co_return up.report;
}

ReadAlready unchangedReads(const QList<UploadPlan>& plans, const UploadReport& report)
{
    ReadAlready read;
    if (plans.isEmpty() || report.sent || report.updated || report.renamed || !report.failures.isEmpty())
        return read;
    read.state = plans.first().state;
    for (const UploadPlan& plan : plans) {
        if (plan.state != read.state)
            return {};
        read.trees.insert(plan.workspace.id, { plan.tree, plan.stamps });
    }
    return read;
}

} // namespace pellara::drive
