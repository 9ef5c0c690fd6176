#pragma once
// File operations below the drive folder (paths relative to `root`, links followed except
// where said). Downloads land in ".pellara/tmp" first and are then renamed into place;
// nothing here deletes a file of the user's. Tests fail any of the few file calls through
// setFaultHook.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace pellara::drive {

// A body read chunk by chunk; none at its end. Fails as the transport fails.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
};

struct Stamp {
    qint64 size = 0;
    qint64 modified = 0; // ms since 1970 UTC, rounded down
    bool operator==(const Stamp&) const = default;
};

struct Received {
    QString file; // absolute path of the temporary file
    QString digest; // lower-case SHA-256 of what was written
};

enum class FileOp { makeFolder, openWrite, write, rename, read };
// Called before each such call with the absolute path; a non-zero errno fails the call
// with it. It may also change the file system to stage a race.
using FaultHook = std::function<int(FileOp, const QString&)>;

class LocalFiles {
public:
    explicit LocalFiles(QString root);

    QString root;
    int counter = 0; // temporary files made so far

    QString full(const QString& rel) const;
    bool exists(const QString& rel) const;
    // None when nothing is there; notAFile for anything but a regular file; else the
    // lower-case SHA-256, read off the UI thread. A file that cannot be read raises
    // FileSystemError "não foi possível ler o arquivo".
    QCoro::Task<std::optional<QString>> hash(QString rel) const;
    std::optional<Stamp> stamp(const QString& rel) const;
    // The stamps of many files at once, off the UI thread (each stat beside its folder).
    QCoro::Task<QList<std::optional<Stamp>>> stamps(QStringList rels) const;
    // Creates each missing folder of `rel`; FileSystemError "já existe algo que não é uma
    // pasta" naming the prefix that is something else.
    void ensureFolder(const QString& rel) const;
    // Streams a download into a new file in ".pellara/tmp", hashing it on the way; checks it
    // against `checksum`, or against `size` when there is none. Raises SyncCancelled once
    // `stop()` holds. On any failure the temporary file is gone. The file is not fsynced:
    // `flush` makes everything received durable at once.
    QCoro::Task<Received> receive(ByteStream& stream, std::function<bool()> stop, QString checksum, qint64 size);

    // Renames a temporary file over `rel`.
    void replaceWith(const QString& temporary, const QString& rel) const;
    // Renames a temporary file to `rel` only when nothing is there; false when something is.
    bool placeNew(const QString& temporary, const QString& rel) const;
    // Moves `from` to `to` without replacing anything but the same file under another
    // letter case.
    void move(const QString& from, const QString& to) const;
    // Deletes a temporary file (no failure when it is gone).
    void discard(const QString& temporary) const;
    // Whether both relative paths name one file (the same file under another letter case on
    // a disk that folds case).
    bool sameFile(const QString& a, const QString& b) const;
    // Makes what was written below the drive folder durable (one syncfs of its file system),
    // off the UI thread; before a state that names the new files is saved.
    QCoro::Task<> flush() const;
    // Removes ".pellara/tmp" with its content, following no link.
    void removeTemporaries() const;

    static void setFaultHook(FaultHook hook);
};

// The lower-case SHA-256 of a file: none when nothing is there, notAFile for anything but a
// regular file. A regular file that cannot be read gives none and sets `error` (errno).
// Blocking.
std::optional<QString> hashFile(const QString& path, int* error = nullptr);

} // namespace pellara::drive
