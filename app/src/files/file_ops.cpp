/*
 * Turns a request to paste, create or rename into a future of the resulting path. Names given for
 * new or renamed items pass invalidName() first, then the path is built with joinPath() and the
 * work goes to the thread pool through offThread() or to the system layer. Failures travel inside
 * the future as exceptions, which describeError() can turn into text. Looking for a free name is
 * separate from using it, which is why creation relies on exclusive calls and transfers on a layer
 * that replaces nothing.
 */
#include "files/file_ops.h"

#include "common/errno_text.h"
#include "core/async.h"
#include "core/path_bytes.h"
#include "platform/system_layer.h"

#include <QException>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

const QString taken = QStringLiteral("Já existe um item com esse nome");

QString osText(int error)
{
    return QString::fromUtf8(common::errnoText(error));
}

// Runs `work` on the thread pool; what it throws fails the future.
template <typename F> QFuture<QString> offThread(F work)
{
    return QtConcurrent::run([work](QPromise<QString>& promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

QString parentFolder(const QString& path)
{
    // Index 0 ("/x") and -1 (no slash) both give "/"; "/a/b" has its last slash at 2 and gives
    // "/a".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joinPath(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QString baseName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool _exists(const QString& path)
{
    struct stat st { };
    return ::lstat(encodePath(path).constData(), &st) == 0;
}

qsizetype stemLength(const QString& name, bool isFolder)
{
    if (isFolder)
        return name.size();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "foto.jpg" gives 4 and "a.tar.gz" gives 5; ".bashrc" has its dot at 0 and counts as all
    // stem.
    return dot <= 0 ? name.size() : dot;
}

QString freeName(const QString& folder, const QString& name, bool isFolder)
{
    if (!_exists(joinPath(folder, name)))
        return name;
    // With "foto.jpg" taken, head is "foto" and extension ".jpg", so the loop tries "foto 2.jpg",
    // then "foto 3.jpg". A folder "v1.2" is not split and becomes "v1.2 2".
    const qsizetype stem = stemLength(name, isFolder);
    const QString head = name.left(stem);
    const QString extension = name.mid(stem);
    for (int n = 2;; ++n) {
        const QString candidate = head + QLatin1Char(' ') + QString::number(n) + extension;
        if (!_exists(joinPath(folder, candidate)))
            return candidate;
    }
}

std::optional<QString> invalidName(const QString& name)
{
    // Trimming serves this test alone: " a" passes and keeps its space.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Digite um nome.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Esse nome é reservado.");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return QStringLiteral("O nome não pode ter \"/\" nem \":\".");
    // A line feed or another control character makes a name that listings, scripts and
    // terminals cannot show or type back.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("O nome não pode ter quebras de linha nem caracteres de controle.");
    return std::nullopt;
}

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return {};
    // The order of the clauses matters: FileSystemError derives from AppError and would lose the
    // system's text if caught after it, and QUnhandledException must come before its base
    // std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        return e.message().isEmpty() ? e.code() : e.message();
    } catch (const FileSystemError& e) {
        return e.osMessage().isEmpty() ? e.message() : e.message() + QStringLiteral(" (") + e.osMessage() + u')';
    } catch (const AppError& e) {
        return e.message();
    } catch (const QUnhandledException& e) {
        // Qt can wrap an exception that is not a QException when it crosses a future; the
        // recursion describes the one inside.
        return e.exception() ? describeError(e.exception()) : QStringLiteral("Erro desconhecido");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

QFuture<QString> FileOps::paste(const QString& source, const QString& destination, bool move)
{
    // The added slash keeps siblings apart: with source "/a/b", "/a/b/c" is refused but "/a/bc" is
    // allowed.
    if (destination == source || destination.startsWith(source + QLatin1Char('/')))
        return failedFuture<QString>(
            FileSystemError(QStringLiteral("Uma pasta não pode ir para dentro dela mesma"), source));
    // Without this exit freeName() would find the item itself and the move would turn "foto.jpg"
    // into "foto 2.jpg".
    if (move && joinPath(destination, baseName(source)) == source)
        return readyFuture(source);
    // isDir() follows links, so a link to a folder is numbered like a folder, with no extension
    // split off.
    const bool isFolder = QFileInfo(source).isDir();
    const QString target = joinPath(destination, freeName(destination, baseName(source), isFolder));
    QFuture<void> done = move ? systemLayer().move(source, target) : systemLayer().copy(source, target);
    return done.then([target] { return target; });
}

QFuture<QString> FileOps::newFile(const QString& folder, const QString& name)
{
    if (const auto invalid = invalidName(name))
        return failedFuture<QString>(AppError(*invalid));
    const QString path = joinPath(folder, name);
    return offThread([path] {
        // O_EXCL makes the existence test and the creation one step, so a file that appears
        // meanwhile is neither opened nor overwritten. The umask reduces 0666.
        const int fd = ::open(encodePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST)
                throw FileSystemError(taken, path);
            throw FileSystemError(QStringLiteral("Não foi possível criar o arquivo"), path, osText(error));
        }
        ::close(fd);
        return path;
    });
}

QFuture<QString> FileOps::newFolder(const QString& folder, const QString& name)
{
    if (const auto invalid = invalidName(name))
        return failedFuture<QString>(AppError(*invalid));
    const QString path = joinPath(folder, name);
    return offThread([path] {
        if (_exists(path))
            throw FileSystemError(taken, path);
        // An item can still appear after the check above; mkdir then fails with EEXIST and the
        // message is the same.
        if (::mkdir(encodePath(path).constData(), 0777) != 0) {
            const int error = errno;
            if (error == EEXIST)
                throw FileSystemError(taken, path);
            throw FileSystemError(QStringLiteral("Não foi possível criar a pasta"), path, osText(error));
        }
        return path;
    });
}

QFuture<QString> FileOps::rename(const QString& path, const QString& newName)
{
    // Checked here too, not only in the dialog: "a/b" would move the item elsewhere.
    if (const auto invalid = invalidName(newName))
        return failedFuture<QString>(AppError(*invalid));
    const QString target = joinPath(parentFolder(path), newName);
    if (target == path)
        return readyFuture(path);
    // "Foto.jpg" to "foto.jpg" compares equal here and continues below; "a.txt" to "b.txt" leaves
    // through the move.
    if (baseName(path).toLower() != newName.toLower())
        return systemLayer().move(path, target).then([target] { return target; });
    // Only the letter case changes. On a case-sensitive disk the new name is a distinct path
    // and the no-replace move serves; where both names reach the same item, rename in place;
    // anything else standing at the new name is a different item and is never replaced.
    QFuture<QString> inPlace = offThread([path, target] {
        const QByteArray from = encodePath(path);
        const QByteArray to = encodePath(target);
        struct stat source { };
        if (::lstat(from.constData(), &source) != 0)
            throw FileSystemError(QStringLiteral("Não foi possível renomear"), path, osText(errno));
        struct stat existing { };
        if (::lstat(to.constData(), &existing) != 0)
            return QString(); // nothing there: the no-replace move below
        if (existing.st_dev != source.st_dev || existing.st_ino != source.st_ino)
            throw FileSystemError(taken, target);
        if (::rename(from.constData(), to.constData()) != 0)
            throw FileSystemError(QStringLiteral("Não foi possível renomear"), path, osText(errno));
        return target;
    });
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> renamed = promise->future();
    // The lambda object dies at the end of this statement while its coroutine may still be
    // suspended. It therefore captures nothing and takes what it needs as parameters by value,
    // which live in the coroutine's frame.
    detach([](QFuture<QString> inPlace, QString path, QString target,
               std::shared_ptr<QPromise<QString>> promise) -> QCoro::Task<> {
        try {
            const QString done = co_await settled(std::move(inPlace));
            // An empty result is the signal that nothing stood at the new name; a completed rename
            // gives the target path.
            if (done.isEmpty())
                co_await settled(systemLayer().move(path, target));
            promise->addResult(target);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Needed after a result and after an exception alike: until finish() the returned future
        // does not count as finished.
        promise->finish();
    }(std::move(inPlace), path, target, std::move(promise)));
    return renamed;
}

} // namespace pellara
