#pragma once
// Copies between this computer and a server as a tar stream: a tar on one side joined to a
// tar on the other through ssh's standard input and output. The stream is relayed by a
// worker thread between two pipes, so it never piles up in memory and its bytes can be
// counted.
//
// Downloads extract only the requested item, never absolute names or "..", never owners
// or set-id modes, and never over an existing local file. Uploads never overwrite anything
// on the server: in the copy's one connection the server tests the target first (a dangling
// link counts as existing) and its tar runs with -k. Where the processor has AES
// instructions, ssh is asked for AES-GCM first: the stream's encryption is most of a big
// copy's time.

#include "remote/server.h"

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

class QProcess;

namespace pellara {

class Transfer : public QObject {
    Q_OBJECT
public:
    explicit Transfer(QObject* parent = nullptr);
    // Cancels a copy still running (its processes are killed).
    ~Transfer() override;

    // Copies `name` of `remoteFolder` (a folder with everything in it) into the existing
    // `localFolder`. Fails with an AppError message; cancelled by cancel().
    QFuture<void> download(
        const Server& server, const QString& remoteFolder, const QString& name, const QString& localFolder);

    // Copies the item at `localPath` into `remoteFolder` on the server, unless an item of
    // that name is already there.
    QFuture<void> upload(const Server& server, const QString& localPath, const QString& remoteFolder);

    // Kills the processes; the copy's future ends cancelled.
    void cancel();

    // Bytes of tar stream copied so far.
    qint64 bytesCopied() const { return _bytes->load(); }

Q_SIGNALS:
    // The bytes of tar stream copied so far, a few times a second and once at the end.
    void progress(qint64 bytes);

private:
    struct Run;

    QFuture<void> _pipe(std::unique_ptr<QProcess> producer, std::unique_ptr<QProcess> consumer, bool producerIsSsh);
    bool _claim();
    void _settle();
    void _reportProgress();

    std::unique_ptr<Run> _run;
    std::shared_ptr<std::atomic<qint64>> _bytes;
    qint64 _reported = -1;
    QTimer _progressTimer;
    bool _busy = false;
};

} // namespace pellara
