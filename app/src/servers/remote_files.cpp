/*
 * Browses one server's folders and copies items to and from this computer. A listing flows from
 * the ssh script through a record stream into _pending, and is sorted and handed to the model only
 * when the stream finishes. Copies run as coroutines beside it, one at a time, with _transferText
 * doubling as the busy flag that download() and paste() test first. go() touches no transfer
 * state, so moving to another folder does not disturb a copy.
 */
#include "servers/remote_files.h"

#include "core/async.h"
#include "core/typed_path.h"
#include "core/exists_no_follow.h"
#include "files/file_ops.h"
#include "platform/ssh.h"
#include "remote/listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace pellara {

namespace {

// Renames without ever replacing: false with errno EEXIST when `to` is taken.
bool renameNoReplace(const QString& from, const QString& to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
               RENAME_NOREPLACE)
        == 0;
}

} // namespace

RemoteFiles::RemoteFiles(Server server, QString downloads, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
    , _downloads(std::move(downloads))
{
    connect(&_transfer, &Transfer::progress, this, [this](qint64 bytes) {
        _transferBytes = bytes;
        Q_EMIT changed();
    });
}

RemoteFiles::~RemoteFiles() = default;

void RemoteFiles::go(const QString& folder)
{
    _listing.reset(); // kills the listing in progress
    _folder = folder;
    _pending.clear();
    _model.reset({});
    _error.reset();
    _loading = true;
    Q_EMIT changed();

    _listing = Ssh::records(listScript(folder), _server.target());
    RecordStream* stream = _listing.get();
    connect(stream, &RecordStream::record, this, [this](const QString& record) {
        // When the login folder was asked for, _folder stays empty until a record such as "pwd
        // /home/u" names it. After that, records that are not entries are ignored.
        if (auto entry = parseEntry(record)) {
            _pending.append(std::move(*entry));
        } else if (_folder.isEmpty()) {
            if (auto home = parseFolderRecord(record)) {
                _home = *home;
                _folder = *home;
            }
        }
    });
    connect(stream, &RecordStream::failed, this, [this](const QString& message) { _error = message; });
    connect(stream, &RecordStream::finished, this, [this, stream] {
        if (_listing.get() != stream)
            return;
        // After a failure the entries that did arrive are still shown along with _error; only
        // listed() is withheld.
        QList<Entry> entries = std::move(_pending);
        _pending.clear();
        sortForListing(entries);
        _model.reset(std::move(entries));
        _loading = false;
        _listing.release()->deleteLater(); // we are inside its signal
        if (!_error && !_folder.isEmpty())
            Q_EMIT listed(_folder);
        Q_EMIT changed();
    });
}

void RemoteFiles::goTyped(const QString& text)
{
    if (const auto path = resolveTypedPath(text, _folder.isEmpty() ? QStringLiteral("/") : _folder, _home))
        go(*path);
}

void RemoteFiles::up()
{
    if (!_folder.isEmpty() && _folder != QLatin1String("/"))
        go(parentOf(_folder));
}

void RemoteFiles::open(int row)
{
    if (row < 0 || row >= _model.size())
        return;
    const Entry& entry = _model.at(row);
    // joinPath() builds a new string before go() empties the model that owns `entry`.
    if (entry.isDir)
        go(joinPath(_folder, entry.name));
}

QString RemoteFiles::downloadTarget(const QString& downloads, const QString& serverName, const QString& name)
{
    const QString base = downloads + QLatin1Char('/') + QString(serverName).replace(QLatin1Char('/'), QLatin1Char('-'))
        + QStringLiteral(" - ") + name;
    // For server "a/b" and name "log" the first try is "a-b - log", then "a-b - log 2", then "a-b
    // - log 3". The answer is only a snapshot: the name can be taken before it is used.
    QString candidate = base;
    for (int n = 2; existsNoFollow(candidate); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

void RemoteFiles::download(const Entry& entry)
{
    if (transferring())
        return;
    _transferText = QStringLiteral("Baixando ") + entry.name + QStringLiteral("…");
    _transferBytes = 0;
    _transferTotal = entry.isDir ? 0 : entry.size;
    Q_EMIT changed();
    detach(_runDownload(entry));
}

// Takes the entry by value: the caller's may live in the model, which go() can empty while the
// copy is awaited.
QCoro::Task<> RemoteFiles::_runDownload(Entry entry)
{
    QPointer self(this);
    QString message;
    // A private folder beside the final one (same file system), renamed once complete.
    QByteArray staging;
    try {
        // The replacement character stands for bytes lost in decoding, so the name held here can
        // no longer be turned back into the one on the server.
        if (entry.name.contains(QChar::ReplacementCharacter))
            throw AppError(QStringLiteral("O nome de “%1” não é um texto válido (bytes fora do UTF-8); não consigo "
                                          "baixá-lo por aqui. Use o Terminal.")
                               .arg(displayName(entry.name)));
        if (!QFileInfo(_downloads).isDir() && !QDir().mkpath(_downloads))
            throw AppError(QStringLiteral("Não consegui criar a pasta %1.").arg(_downloads));
        staging = QFile::encodeName(_downloads + QStringLiteral("/.pellara-baixando-XXXXXX"));
        if (!::mkdtemp(staging.data())) {
            // An empty `staging` tells the cleanup after the catch blocks that there is no folder
            // to remove.
            staging.clear();
            throw AppError(QStringLiteral("Não consegui criar uma pasta em %1.").arg(_downloads));
        }
        co_await settled(_transfer.download(_server, _folder, entry.name, QFile::decodeName(staging)));
        // The object can be deleted during the await, so members may be used after it only while
        // `self` is set.
        if (!self)
            co_return;
        // umask can only be read by setting it, hence the second call. A mask of 022 gives the
        // folder 0755.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(staging.constData(), 0777 & ~mask); // mkdtemp made it 0700
        for (;;) {
            const QString target = downloadTarget(_downloads, _server.name, entry.name);
            // The final folder holds the item, as if it had been unpacked there.
            if (!renameNoReplace(QFile::decodeName(staging), target)) {
                // Something took the name after downloadTarget() looked; the next round picks the
                // next free number.
                if (errno == EEXIST || errno == ENOTEMPTY)
                    continue;
                throw AppError(QStringLiteral("Não consegui pôr o download em %1.").arg(target));
            }
            staging.clear();
            message = QStringLiteral("Baixado em ") + target;
            break;
        }
    } catch (const CanceledError&) {
        message = QStringLiteral("Download cancelado. Nada ficou em Downloads.");
    } catch (...) {
        message = describeError(std::current_exception());
    }
    // Uses only the local path, so a failed or cancelled copy is cleaned up even when the object
    // is already gone.
    if (!staging.isEmpty())
        QDir(QFile::decodeName(staging)).removeRecursively();
    if (!self)
        co_return;
    // Sent while transferring() is still true: the changed() from _endTransfer() may lead the
    // owner to schedule this object for deletion.
    Q_EMIT said(message);
    _endTransfer();
}

void RemoteFiles::paste(const QStringList& paths, const QString& destination)
{
    if (transferring() || paths.isEmpty())
        return;
    _transferText = QStringLiteral("Enviando ") + baseName(paths.first()) + QStringLiteral("…");
    Q_EMIT changed();
    detach(_runUpload(paths, destination));
}

QCoro::Task<> RemoteFiles::_runUpload(QStringList paths, QString destination)
{
    QPointer self(this);
    QString message = QStringLiteral("Enviado.");
    for (const QString& path : paths) {
        // The previous round's await may have outlived the object.
        if (!self)
            co_return;
        _transferText = QStringLiteral("Enviando ") + baseName(path) + QStringLiteral("…");
        _transferBytes = 0;
        const QFileInfo info(path);
        // Only a regular file has a size known in advance; folders and links report 0, meaning
        // unknown.
        _transferTotal = info.isFile() && !info.isSymLink() ? info.size() : 0;
        Q_EMIT changed();
        try {
            co_await settled(_transfer.upload(_server, path, destination));
        } catch (const CanceledError&) {
            message = QStringLiteral("Envio cancelado. O que já tinha chegado ao servidor ficou lá.");
            break;
        } catch (...) {
            message = describeError(std::current_exception());
            break;
        }
    }
    if (!self)
        co_return;
    Q_EMIT said(message);
    _endTransfer();
    // Runs after a failure or a cancel too, since some items may have arrived. A user who has
    // moved to another folder is left there.
    if (_folder == destination)
        refresh();
}

void RemoteFiles::cancelTransfer()
{
    // Only asks the copy to stop; the running coroutine reports the result and clears the state.
    if (transferring())
        _transfer.cancel();
}

void RemoteFiles::_endTransfer()
{
    // This is what makes transferring() false, so it must precede changed(), whose listeners test
    // it.
    _transferText.reset();
    _transferBytes = 0;
    _transferTotal = 0;
    Q_EMIT changed();
}

} // namespace pellara

#include "moc_remote_files.cpp"
