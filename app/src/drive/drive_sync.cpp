/*
 * Keeps a local folder in step with the drive. The timer and every change of a choice call
 * syncNow(), which lets one run go at a time: it reads the choices from disk, fetches the
 * workspaces, uploads if that is on, then downloads. The choices are files in the root's .pellara
 * folder and are read again on each run, so they must be saved before a run is asked for. Raising
 * _generation tells a run in progress to stop. A refused session ends in _expire(), which stops
 * the timer, signs out and emits sessionExpired.
 */
#include "drive/drive_sync.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/service_urls.h"
#include "drive/sso_login.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/download_run.h"
#include "drive/sync/http_remote.h"
#include "drive/sync/sync_state.h"
#include "drive/workspaces.h"
#include "platform/system_layer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtConcurrent>

namespace pellara::drive {

namespace {

// Both shown as the status and searched for by mentionsExpiry, so the wording has to match what
// the reports carry for a refused session.
const QString expiredText = QStringLiteral("Sessão expirada. Entre novamente.");

bool mentionsExpiry(const QString& text)
{
    return text.contains(expiredText);
}

} // namespace

DriveSync::Services DriveSync::Services::standard()
{
    Services s;
    s.accountsUrl = drive::accountsUrl();
    s.driveUrl = drive::driveUrl();
    // The login object is a local of the coroutine, so it lives until the wait on it is over.
    s.savedToken = []() -> QCoro::Task<std::optional<QString>> {
        SsoLogin login(drive::accountsUrl());
        std::optional<QString> token = co_await login.savedToken();
        co_return token;
    };
    s.signOut = []() -> QCoro::Task<> {
        SsoLogin login(drive::accountsUrl());
        co_await login.logout();
    };
    s.makeTimer = [] { return std::make_unique<QtSyncTimer>(); };
    return s;
}

DriveSync& DriveSync::instance()
{
    // Lives until the process ends, past every page and window.
    static DriveSync* sync
        = new DriveSync(systemLayer().home() + QStringLiteral("/PellaraDrive"), Services::standard());
    return *sync;
}

DriveSync::DriveSync(QString root, Services services, QObject* parent)
    : QObject(parent)
    , _root(std::move(root))
    , _services(std::move(services))
{
}

DriveSync::~DriveSync() = default;

QString DriveSync::_offFile() const
{
    return _root + QStringLiteral("/.pellara/explorer-off.json");
}

QString DriveSync::_uploadFile() const
{
    // The setting is whether this file exists; its content is not read.
    return _root + QStringLiteral("/.pellara/explorer-upload.on");
}

// May be called repeatedly: a second call keeps the timer that is there and just asks for another
// run.
void DriveSync::start()
{
    if (!_timer) {
        _timer = _services.makeTimer();
        _timer->start(intervalMs, [this] { syncNow(); });
    }
    syncNow();
}

// Does not wait for a run in progress, which ends at its next stop test. Only the timer goes, so a
// later syncNow() still runs.
void DriveSync::stop()
{
    _timer.reset();
    ++_generation;
}

void DriveSync::syncNow()
{
    detach(_syncNow());
}

QCoro::Task<> DriveSync::_syncNow()
{
    // Calls during a run are merged: three of them lead to one more run, not three.
    if (_running) {
        _rerun = true;
        co_return;
    }
    _running = true;
    _notify();
    QPointer<DriveSync> self(this);
    try {
        do {
            // Cleared before the run, so that a request made while it is going is kept for the
            // loop's test.
            _rerun = false;
            co_await _run();
            if (!self)
                co_return;
            Q_EMIT runFinished();
        } while (_rerun);
    } catch (const std::exception& e) {
        // _run handles most failures itself; those from reading the token or from its last
        // _loadPaths() lie outside its try block and arrive here.
        if (!self)
            co_return;
        _statusText = QStringLiteral("Não foi possível sincronizar: ") + textForm(e);
    }
    // Reached after success and failure alike; if it stayed true, every later syncNow() would only
    // set _rerun.
    _running = false;
    _currentPath.reset();
    _notify();
}

// Does one full pass. Expiry and other failures are noted in locals and dealt with after the try
// block, because C++ allows no co_await inside a catch handler.
QCoro::Task<> DriveSync::_run()
{
    QPointer<DriveSync> self(this);
    const std::optional<QString> saved = co_await _services.savedToken();
    // Without a saved session the run ends quietly and leaves the status text as it was.
    if (!self || !saved || saved->isEmpty())
        co_return;
    const QString token = *saved;
    bool expired = false;
    std::exception_ptr failure;
    try {
        const QString hidden = _root + QStringLiteral("/.pellara");
        if (!QDir().mkpath(hidden))
            throw FileSystemError(QStringLiteral("não foi possível criar a pasta do Drive"), hidden);
        _uploadOn = QFileInfo::exists(_uploadFile());
        // No file, or one that is not a JSON array, leaves the choices in memory as they are. A
        // file that cannot be opened ends the run, so nothing is synced against unknown choices.
        if (QFile off(_offFile()); off.exists()) {
            if (!off.open(QIODevice::ReadOnly))
                throw FileSystemError(
                    QStringLiteral("não foi possível ler as escolhas do disco"), off.fileName(), off.errorString());
            const QJsonDocument document = QJsonDocument::fromJson(off.readAll());
            if (document.isArray()) {
                _offIds.clear();
                for (const QJsonValue& id : document.array())
                    if (id.isString() && !_offIds.contains(id.toString()))
                        _offIds.append(id.toString());
            }
        }
        // Loaded before any transfer, so that statusOf() can tell files already on disk from those
        // still to come.
        co_await _loadPaths();
        if (!self)
            co_return;
        _statusText = QStringLiteral("Verificando a nuvem…");
        _notify();
        const int generation = _generation;
        // Compares with the number at this point: stop(), setKeep() and setUpload() each raise it,
        // and the transfers then see that they should end.
        const StopTest stopTest = [self, generation] { return !self || self->_generation != generation; };

        std::optional<QString> workspacesText;
        try {
            // Received in a local first, because the object may be gone when the answer comes.
            QList<DriveWorkspace> fetched = co_await fetchWorkspaces(_http, _services.accountsUrl, token);
            if (!self)
                co_return;
            _workspaces = std::move(fetched);
        } catch (const std::exception& e) {
            // A 401 ends the run's work. After any other failure it goes on with the workspaces
            // known from before, and the reason is added to the final status.
            if (const auto* status = dynamic_cast<const HttpStatusError*>(&e); status && status->status() == 401)
                expired = true;
            workspacesText = QStringLiteral("Workspaces não verificados agora (") + textForm(e) + QLatin1Char(')');
        }
        if (!self)
            co_return;
        const QList<SyncWorkspace> wanted = _wanted();
        if (expired) {
            // Nothing more is asked with a session the service refused.
        } else if (wanted.isEmpty()) {
            _statusText = workspacesText.value_or(QStringLiteral("Nenhum workspace marcado para o disco."));
        } else {
            _notify();
            // Uploads go first, and what _upload has read is handed on to the download below.
            UploadOutcome sent = co_await _upload(token, generation);
            if (!self)
                co_return;
            const std::optional<QString> upload = sent.text;
            HttpSyncRemote remote(token, _services.driveUrl);
            const Progress progress = [self](int index, int total, const QString& path) {
                // The transfer may report progress after this object is destroyed.
                if (!self)
                    return;
                self->_progressIndex = index;
                self->_progressTotal = total;
                self->_currentPath = path;
                self->_notify();
            };
            // A copy, so both iterators belong to one list and a setKeep() during the download
            // does not alter the set in use.
            const QStringList offIds = _offIds;
            const SyncReport report = co_await downloadWorkspaces(stopTest, progress, remote, _root,
                QSet<QString>(offIds.begin(), offIds.end()), wanted, std::move(sent.read));
            if (!self)
                co_return;
            // The status is one line joined with ". ": the summary, the upload's text, the first
            // failure only, the workspaces without access, and the note on workspaces that were
            // not checked.
            QStringList parts { report.summary() };
            if (upload)
                parts.append(*upload);
            if (report.failed())
                parts.append(report.failures.first());
            if (!report.forbidden.isEmpty())
                parts.append(QStringLiteral("Sem acesso: ") + report.forbidden.join(QStringLiteral(", ")));
            if (workspacesText)
                parts.append(*workspacesText);
            _statusText = parts.join(QStringLiteral(". "));
            // The reports carry failures as text, not as exceptions, so an expired session is
            // recognised by its wording.
            expired = (upload && mentionsExpiry(*upload))
                || std::any_of(report.failures.begin(), report.failures.end(), mentionsExpiry);
        }
    } catch (const DriveUnauthorized&) {
        expired = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _statusText = QStringLiteral("Não foi possível sincronizar: ") + textForm(failure);
    // Done after a failed or stopped run too, as files that arrived before the end count as on
    // disk.
    co_await _loadPaths();
    if (!self)
        co_return;
    if (expired)
        co_await _expire();
}

QCoro::Task<> DriveSync::_expire()
{
    // What was synced is already saved file by file; only the session goes.
    stop();
    _statusText = expiredText;
    _notify();
    QPointer<DriveSync> self(this);
    try {
        co_await _services.signOut();
    } catch (const std::exception& e) {
        if (self)
            _statusText = expiredText + QLatin1Char(' ') + describeError(e);
    }
    // Emitted even when the sign-out failed; that failure only adds its description to the status
    // text.
    if (self)
        Q_EMIT sessionExpired();
}

// Failures become text in the outcome and are not thrown, so the download still takes place. This
// holds for a refused session as well, which _run then finds in the text.
QCoro::Task<DriveSync::UploadOutcome> DriveSync::_upload(QString token, int generation)
{
    if (!_uploadOn)
        co_return UploadOutcome {};
    QPointer<DriveSync> self(this);
    const StopTest stopTest = [self, generation] { return !self || self->_generation != generation; };
    UploadOutcome outcome;
    try {
        HttpUploadRemote remote(token, _services.driveUrl);
        const QList<UploadPlan> plans = co_await planWorkspaces(remote, _root, _wanted());
        // The plans are of no use once the object is gone, so nothing is sent.
        if (!self)
            co_return UploadOutcome {};
        const UploadReport report = co_await runUploads(remote, _root, plans, stopTest);
        // An empty summary leaves the text unset, and the status line then has no part for
        // uploads.
        if (!report.summary().isEmpty())
            outcome.text = report.summary();
        outcome.read = unchangedReads(plans, report);
    } catch (const std::exception& e) {
        outcome.text = QStringLiteral("Não foi possível enviar para a nuvem: ") + textForm(e);
    }
    co_return outcome;
}

QCoro::Task<> DriveSync::_loadPaths()
{
    QPointer<DriveSync> self(this);
    const QString root = _root;
    // Reads the state on a pool thread, so a large one does not block the caller's. The lambda has
    // its own copy of the root and touches no member; the result is stored only after the wait.
    // The saved state maps path to entry, and this turns it round to find a path by file id.
    QFuture<QHash<QString, QString>> reading = QtConcurrent::run([root] {
        const SyncState state = SyncState::load(root);
        QHash<QString, QString> paths;
        paths.reserve(state.files.size());
        for (const auto& [path, entry] : state.files)
            paths.insert(entry.fileId, path); // a later path of the same id wins
        return paths;
    });
    QHash<QString, QString> paths = co_await settled(std::move(reading));
    if (self)
        _paths = std::move(paths);
}

// Keeps the order of the fetched list and leaves out the workspaces switched off.
QList<SyncWorkspace> DriveSync::_wanted() const
{
    QList<SyncWorkspace> wanted;
    for (const DriveWorkspace& ws : _workspaces)
        if (!_offIds.contains(ws.id))
            wanted.append(SyncWorkspace { ws.id, ws.label });
    return wanted;
}

DiskStatus DriveSync::statusOf(const DriveItem& item, bool parentOff) const
{
    // The order of the tests decides: off wins over everything, and a folder counts as on disk
    // without a look at the disk. While a run goes, a file with no known path shows as
    // downloading. A file with a known path that was deleted locally shows as cloudOnly, even
    // during a run.
    if (parentOff || _offIds.contains(item.id))
        return DiskStatus::off;
    if (item.isFolder)
        return DiskStatus::onDisk;
    if (_running && !_paths.contains(item.id))
        return DiskStatus::downloading;
    if (!localPath(item))
        return DiskStatus::cloudOnly;
    return DiskStatus::onDisk;
}

std::optional<QString> DriveSync::localPath(const DriveItem& item) const
{
    const auto found = _paths.constFind(item.id);
    if (found == _paths.constEnd())
        return std::nullopt;
    const QString path = _root + QLatin1Char('/') + *found;
    // The path is as of the last _loadPaths(), so the file may have been moved or deleted since.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

void DriveSync::_saveOff()
{
    QJsonArray ids;
    for (const QString& id : _offIds)
        ids.append(id);
    SyncState::_write(_offFile(), QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString());
}

void DriveSync::setKeep(const QString& id, bool keep)
{
    if (keep)
        _offIds.removeAll(id);
    else if (!_offIds.contains(id))
        _offIds.append(id);
    try {
        _saveOff();
    } catch (const std::exception& e) {
        // The choice holds for this session; the next run reads the file that is there.
        _statusText = QStringLiteral("Não foi possível guardar a escolha: ") + describeError(e);
    }
    // Ends the run that still works with the old choice. syncNow() then starts a new one, or marks
    // it to follow the run that is ending.
    ++_generation;
    _notify();
    syncNow();
}

void DriveSync::setUpload(bool on)
{
    const QString marker = _uploadFile();
    bool done = true;
    if (on) {
        QFile file(marker);
        // The folder may not exist before the first run, so it is made here; opening for writing
        // then creates the empty marker.
        done = QDir().mkpath(QFileInfo(marker).path()) && file.open(QIODevice::WriteOnly);
    } else if (QFileInfo::exists(marker)) {
        // A marker that is already missing counts as switched off, not as a failure.
        done = QFile::remove(marker);
    }
    // The flag follows the file: if the file could not be changed, the old setting stays, since
    // the next run would read it back anyway.
    if (done)
        _uploadOn = on;
    else
        _statusText = QStringLiteral("Não foi possível guardar a escolha de envio em ") + marker;
    ++_generation;
    _notify();
    syncNow();
}

// Plans the uploads without running them, and lets failures reach the caller. The plans are for
// showing only: once uploads are on, _upload makes its own from the state at that time.
QCoro::Task<QList<UploadPlan>> DriveSync::previewUploads()
{
    QPointer<DriveSync> self(this);
    const std::optional<QString> token = co_await _services.savedToken();
    if (!token || token->isEmpty())
        throw DriveUnauthorized();
    // An empty list is returned when the object went away during the wait, as the root and
    // services can no longer be read.
    if (!self)
        co_return {};
    HttpUploadRemote remote(*token, _services.driveUrl);
    QList<UploadPlan> plans = co_await planWorkspaces(remote, _root, _wanted());
    co_return plans;
}

} // namespace pellara::drive

#include "moc_drive_sync.cpp"
