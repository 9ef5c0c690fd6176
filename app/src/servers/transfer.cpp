#include "servers/transfer.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/exists_no_follow.h"
#include "core/path_bytes.h"
#include "platform/shell_quote.h"
#include "platform/ssh.h"
#include "platform/tool_path.h"

#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/socket.h>
#if defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

// Done says only that the input ended, not that either process succeeded. _settle needs the other
// values to choose whose message explains a failure.
enum class RelayEnd { Done, ReadFailed, WriteFailed, Cancelled };

// Leaves -1 in the caller's variable, so closing it twice, or when it was never opened, does
// nothing. Closing a bare number twice could hit a descriptor just given to another thread.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits until `fd` is ready for `events` or the cancel pipe is readable; false on cancel.
bool waitFor(int fd, short events, int cancelFd)
{
    // The wait has no time limit. A hang-up or error on `fd` also returns true, and the read or
    // send that follows then reports it.
    for (;;) {
        pollfd fds[2] = { { fd, events, 0 }, { cancelFd, POLLIN, 0 } };
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // Cancel is tested before readiness, so it wins when both arrive in one poll. The cancel
        // byte is never read out of its pipe, so every later wait returns false as well. A failed
        // poll is treated like a cancel.
        if (n < 0 || fds[1].revents != 0)
            return false;
        return true;
    }
}

// Copies everything from `in` to `out`, counting bytes, until `in` ends. Runs on a worker
// thread and owns both descriptors.
RelayEnd relay(int in, int out, int cancelFd, std::shared_ptr<std::atomic<qint64>> bytes)
{
    constexpr size_t chunk = 1024 * 1024;
    // One buffer serves the whole copy. The next read waits until the last chunk is sent, so
    // memory stays at one chunk however long the stream is.
    std::unique_ptr<char[]> buffer(new char[chunk]);
    RelayEnd end = RelayEnd::Done;
    for (;;) {
        if (!waitFor(in, POLLIN, cancelFd)) {
            end = RelayEnd::Cancelled;
            break;
        }
        const ssize_t got = ::read(in, buffer.get(), chunk);
        // Zero means that every write end of the producer's pipe is closed. A producer that
        // crashed looks the same from here, which is why _settle also checks the exit codes.
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            end = RelayEnd::ReadFailed;
            break;
        }
        ssize_t sent = 0;
        while (sent < got && end == RelayEnd::Done) {
            if (!waitFor(out, POLLOUT, cancelFd)) {
                end = RelayEnd::Cancelled;
                break;
            }
            // MSG_DONTWAIT takes only what fits now; a blocking send could sit in the kernel where
            // the cancel pipe can't wake it. MSG_NOSIGNAL turns a consumer that has gone into an
            // error instead of a SIGPIPE that could end the application. If 1048576 bytes were
            // read and 300000 are accepted, the loop goes round for the other 748576.
            const ssize_t n = ::send(out, buffer.get() + sent, size_t(got - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                end = RelayEnd::WriteFailed;
                break;
            }
            sent += n;
        }
        if (end != RelayEnd::Done)
            break;
        // Counted only when the whole chunk has gone out, so a chunk that was partly sent never
        // shows in the progress.
        bytes->fetch_add(got);
    }
    // Closing `out` gives the consumer its end of input; without it the consumer would wait for
    // more and the copy would never settle.
    closeFd(in);
    closeFd(out);
    return end;
}

// The name is appended to folder paths and given to tar as a member, so it must be a single path
// component: “fotos” passes, while “a/b”, “..” and an empty name do not. A zero character would
// cut short the C string handed to the system.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// Removes `path` and everything below it, links as links (never followed).
void removeMade(const QString& path)
{
    ::nftw(
        encodePath(path).constData(),
        [](const char* p, const struct stat*, int type, FTW*) {
            // FTW_DEPTH visits a folder after its contents, as FTW_DP, so it can be empty by the
            // time rmdir needs it to be. Returning 0 keeps the walk going when one entry can't be
            // removed.
            if (type == FTW_DP)
                ::rmdir(p);
            else
                ::unlink(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

bool hasAesInstructions()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
#elif defined(__aarch64__)
    const unsigned long caps = ::getauxval(AT_HWCAP);
    return (caps & HWCAP_AES) && (caps & HWCAP_PMULL);
#else
    return false;
#endif
}

// The remote exit status of an upload whose name the server already holds (tar never
// exits with it; ssh's own failures are 255).
constexpr int kExistsStatus = 17;

// ssh's arguments for a copy: AES-GCM first where the processor has AES instructions (it then
// encrypts the stream several times faster than the default ChaCha20), else the defaults.
QStringList transferArgs(const SshTarget& target)
{
    QStringList args;
    if (hasAesInstructions())
        args << QStringLiteral("-o") << QStringLiteral("Ciphers=^aes128-gcm@openssh.com,aes256-gcm@openssh.com");
    return args << Ssh::args(target);
}

QString decoded(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

struct Transfer::Run {
    std::shared_ptr<QPromise<void>> promise;
    std::unique_ptr<QProcess> producer;
    std::unique_ptr<QProcess> consumer;
    bool producerIsSsh = false;
    int producerExit = -1;
    int consumerExit = -1;
    bool producerDone = false;
    bool consumerDone = false;
    bool relayDone = true;
    RelayEnd relayEnd = RelayEnd::Done;
    QByteArray producerErr;
    QByteArray consumerErr;
    QString startError;
    QFuture<RelayEnd> relayFuture;
    int cancelRead = -1;
    int cancelWrite = -1;
    bool cancelled = false;
    bool settled = false;
    QString made; // a download's new item: removed again when the download fails
    QString existsMessage; // an upload's: the server already holds the name (kExistsStatus)

    ~Run()
    {
        // The relay polls cancelRead, so a Run may go only after its relay has ended. The
        // transfer's destructor waits for that, and _busy stops a new claim from replacing a Run
        // that hasn't settled.
        closeFd(cancelRead);
        closeFd(cancelWrite);
    }
};

Transfer::Transfer(QObject* parent)
    : QObject(parent)
    , _bytes(std::make_shared<std::atomic<qint64>>(0))
{
    _progressTimer.setInterval(100);
    connect(&_progressTimer, &QTimer::timeout, this, &Transfer::_reportProgress);
}

Transfer::~Transfer()
{
    cancel();
    if (!_run)
        return;
    // The processes' last signals must not reach a half-destroyed transfer.
    for (QProcess* process : { _run->producer.get(), _run->consumer.get() }) {
        if (process)
            process->disconnect(this);
    }
    if (_run->relayFuture.isValid())
        _run->relayFuture.waitForFinished();
    _run.reset(); // an unsettled promise ends cancelled
}

// Callers check their arguments first, so a refused call leaves a running copy and its counter
// untouched. The promise is started here, so the future handed out is already running before any
// process exists.
bool Transfer::_claim()
{
    if (_busy)
        return false;
    _busy = true;
    _bytes->store(0);
    // No real count is -1, so the first report goes out even at 0 bytes.
    _reported = -1;
    _run = std::make_unique<Run>();
    _run->promise = std::make_shared<QPromise<void>>();
    _run->promise->start();
    return true;
}

QFuture<void> Transfer::download(
    const Server& server, const QString& remoteFolder, const QString& name, const QString& localFolder)
{
    if (_busy)
        return failedFuture<void>(AppError(QStringLiteral("Já há uma cópia em andamento.")));
    if (auto problem = server.problem())
        return failedFuture<void>(AppError(*problem));
    if (!isPlainName(name))
        return failedFuture<void>(AppError(QStringLiteral("Nome inválido para baixar: “%1”.").arg(name)));
    if (existsNoFollow(localFolder + QLatin1Char('/') + name))
        return failedFuture<void>(AppError(
            QStringLiteral("Já existe “%1” nessa pasta deste computador. Não baixei, para não passar por cima.")
                .arg(name)));

    auto ssh = std::make_unique<QProcess>();
    ssh->setProgram(toolPath(QStringLiteral("ssh")));
    ssh->setArguments(transferArgs(server.target())
        << Ssh::shCommand(QStringLiteral("exec tar -C \"$1\" -cf - -- \"$2\""), { remoteFolder, name }));

    // Only the requested member; GNU tar already drops leading "/" and refuses "..", links
    // to absolute or ".." targets are held back until the end; owners and set-id bits are
    // not restored and nothing existing is replaced.
    auto tar = std::make_unique<QProcess>();
    tar->setProgram(toolPath(QStringLiteral("tar")));
    tar->setArguments({ QStringLiteral("-xf"), QStringLiteral("-"), QStringLiteral("-C"), localFolder,
        QStringLiteral("--keep-old-files"), QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"),
        QStringLiteral("--no-wildcards"), QStringLiteral("--no-unquote"), QStringLiteral("--"), name });
    _claim();
    _run->made = localFolder + QLatin1Char('/') + name; // checked absent above
    const auto future = _run->promise->future();
    _pipe(std::move(ssh), std::move(tar), true);
    return future;
}

QFuture<void> Transfer::upload(const Server& server, const QString& localPath, const QString& remoteFolder)
{
    if (_busy)
        return failedFuture<void>(AppError(QStringLiteral("Já há uma cópia em andamento.")));
    if (auto problem = server.problem())
        return failedFuture<void>(AppError(*problem));
    const qsizetype slash = localPath.lastIndexOf(QLatin1Char('/'));
    const QString name = localPath.mid(slash + 1);
    if (!isPlainName(name))
        return failedFuture<void>(AppError(QStringLiteral("Nome inválido para enviar: “%1”.").arg(name)));
    if (!existsNoFollow(localPath))
        return failedFuture<void>(AppError(QStringLiteral("Não achei “%1” neste computador.").arg(name)));
    const QString parent = slash > 0 ? localPath.left(slash) : QStringLiteral("/");

    auto tar = std::make_unique<QProcess>();
    tar->setProgram(toolPath(QStringLiteral("tar")));
    tar->setArguments({ QStringLiteral("-cf"), QStringLiteral("-"), QStringLiteral("-C"), parent,
        QStringLiteral("--no-unquote"), QStringLiteral("--"), name });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("COPYFILE_DISABLE"), QStringLiteral("1"));
    tar->setProcessEnvironment(environment);

    // One connection: the server tests the name (a dangling link also holds it) and only
    // then unpacks, so nothing is replaced and no second login is paid for.
    auto ssh = std::make_unique<QProcess>();
    ssh->setProgram(toolPath(QStringLiteral("ssh")));
    ssh->setArguments(transferArgs(server.target())
        << Ssh::shCommand(QStringLiteral("if [ -e \"$1/$2\" ] || [ -L \"$1/$2\" ]; then exit %1; fi; "
                                         "exec tar -C \"$1\" -k -xf -")
                              .arg(kExistsStatus),
            { remoteFolder, name }));
    _claim();
    _run->existsMessage
        = QStringLiteral("Já existe “%1” nessa pasta do servidor. Não enviei, para não passar por cima.").arg(name);
    const auto future = _run->promise->future();
    _pipe(std::move(tar), std::move(ssh), false);
    return future;
}

QFuture<void> Transfer::_pipe(
    std::unique_ptr<QProcess> producer, std::unique_ptr<QProcess> consumer, bool producerIsSsh)
{
    Run& run = *_run;
    run.producerIsSsh = producerIsSsh;
    const auto future = run.promise->future();

    int fromProducer[2] = { -1, -1 };
    int toConsumer[2] = { -1, -1 };
    int cancelPipe[2] = { -1, -1 };
    // The consumer's leg is a socket pair because the relay's send() and its flags work only on
    // sockets. Close-on-exec keeps the children from inheriting ends they don't use, which would
    // hold the stream open.
    if (::pipe2(fromProducer, O_CLOEXEC) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toConsumer) != 0
        || ::pipe2(cancelPipe, O_CLOEXEC) != 0) {
        for (int* fd :
            { &fromProducer[0], &fromProducer[1], &toConsumer[0], &toConsumer[1], &cancelPipe[0], &cancelPipe[1] })
            closeFd(*fd);
        run.startError = QStringLiteral("Não consegui preparar a cópia.");
        _settle();
        return future;
    }
    run.cancelRead = cancelPipe[0];
    run.cancelWrite = cancelPipe[1];
    // Larger kernel buffers on both legs cut the relay's wake-ups on big files.
    constexpr int bufferBytes = 1 << 20;
    ::fcntl(fromProducer[0], F_SETPIPE_SZ, bufferBytes);
    ::setsockopt(toConsumer[1], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    ::setsockopt(toConsumer[0], SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);

    // The producer reads nothing and writes into our pipe; the consumer reads our socket
    // and its own output is discarded. Both standard error streams are kept.
    producer->setStandardInputFile(QProcess::nullDevice());
    producer->setStandardOutputFile(QProcess::nullDevice());
    const int producerOut = fromProducer[1];
    // Runs in the child just before the program is executed, after QProcess has put the null
    // device in place, so our pipe replaces it. The duplicate stays open across exec, unlike the
    // original descriptor.
    producer->setChildProcessModifier([producerOut] { ::dup2(producerOut, STDOUT_FILENO); });
    consumer->setStandardInputFile(QProcess::nullDevice());
    consumer->setStandardOutputFile(QProcess::nullDevice());
    const int consumerIn = toConsumer[0];
    consumer->setChildProcessModifier([consumerIn] { ::dup2(consumerIn, STDIN_FILENO); });

    run.producer = std::move(producer);
    run.consumer = std::move(consumer);
    // Points into the Run, so the same handlers serve both processes.
    struct Side {
        QProcess* process;
        bool* done;
        int* exit;
        QByteArray* err;
    };
    for (Side side : { Side { run.producer.get(), &run.producerDone, &run.producerExit, &run.producerErr },
             Side { run.consumer.get(), &run.consumerDone, &run.consumerExit, &run.consumerErr } }) {
        QProcess* process = side.process;
        connect(process, &QProcess::readyReadStandardError, this,
            [process, side] { *side.err += process->readAllStandardError(); });
        connect(process, &QProcess::finished, this, [this, process, side](int code, QProcess::ExitStatus status) {
            *side.err += process->readAllStandardError();
            *side.exit = status == QProcess::NormalExit ? code : -1;
            *side.done = true;
            // The two processes and the relay may end in any order; only the last of them gets
            // past the wait in _settle.
            _settle();
        });
        connect(process, &QProcess::errorOccurred, this, [this, process, side](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            // QProcess sends no finished signal for a program that never started, so this handler
            // marks the side done, or _settle would wait forever. The message must be set before
            // cancel(), which would otherwise record a cancelled copy.
            _run->startError = QStringLiteral("Não consegui iniciar %1.").arg(process->program());
            *side.done = true;
            cancel();
        });
    }

    // Set before the processes start, so that _settle waits for the relay whatever they report
    // first.
    run.relayDone = false;
    run.producer->start();
    run.consumer->start();
    // The children hold their own copies now; ours must go so the stream can end.
    closeFd(fromProducer[1]);
    // If this end stayed open here, sends after the consumer's death would fill the buffer and
    // wait instead of failing.
    closeFd(toConsumer[0]);

    // Both descriptors now belong to the relay, which closes them; nothing here may use them
    // again.
    run.relayFuture = QtConcurrent::run(relay, fromProducer[0], toConsumer[1], run.cancelRead, _bytes);
    // A watcher, not then(this, ...): Qt runs that continuation on the relay's thread once the
    // future has finished, which can be after the destructor's waitForFinished has returned and
    // the transfer is gone. The watcher is the transfer's child and goes with it.
    Run* current = &run;
    whenFinished(run.relayFuture, this, [this, current](const QFuture<RelayEnd>& relayed) {
        // A result from an earlier run must not be written into a later one, and result() needs a
        // stored value.
        if (!_run || _run.get() != current || relayed.resultCount() == 0)
            return;
        const RelayEnd end = relayed.result();
        _run->relayEnd = end;
        _run->relayDone = true;
        // Nothing reads the producer's output any more, so it is stopped. The consumer needs no
        // kill: its input has been closed.
        if (end == RelayEnd::WriteFailed || end == RelayEnd::ReadFailed) {
            if (_run->producer && _run->producer->state() != QProcess::NotRunning)
                _run->producer->kill();
        }
        _settle();
    });
    _progressTimer.start();
    return future;
}

void Transfer::cancel()
{
    if (!_run || _run->settled)
        return;
    _run->cancelled = _run->startError.isEmpty();
    if (_run->cancelWrite >= 0) {
        const char stop = 1;
        [[maybe_unused]] auto n = ::write(_run->cancelWrite, &stop, 1);
    }
    for (QProcess* process : { _run->producer.get(), _run->consumer.get() }) {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    }
    if (!_run->producer) // nothing else to wait for
        _settle();
}

void Transfer::_settle()
{
    Run* run = _run.get();
    if (!run || run->settled)
        return;
    const bool piping = run->producer != nullptr;
    if (piping && (!run->producerDone || !run->consumerDone || !run->relayDone))
        return;
    run->settled = true;
    _progressTimer.stop();
    _reportProgress();

    auto promise = run->promise;
    std::exception_ptr error;
    if (run->cancelled) {
        promise->future().cancel();
    } else if (!run->startError.isEmpty()) {
        error = std::make_exception_ptr(AppError(run->startError));
    } else {
        const bool sshIsProducer = run->producerIsSsh;
        const int sshExit = sshIsProducer ? run->producerExit : run->consumerExit;
        const int tarExit = sshIsProducer ? run->consumerExit : run->producerExit;
        const QByteArray& sshErr = sshIsProducer ? run->producerErr : run->consumerErr;
        const QByteArray& tarErr = sshIsProducer ? run->consumerErr : run->producerErr;
        // When the local tar stopped reading we killed ssh ourselves: its exit says nothing.
        const bool sshKilledByUs = sshIsProducer && run->relayEnd == RelayEnd::WriteFailed && tarExit != 0;
        if (sshExit == kExistsStatus && !run->existsMessage.isEmpty()) {
            error = std::make_exception_ptr(AppError(run->existsMessage));
        } else if (sshExit != 0 && !sshKilledByUs) {
            error = std::make_exception_ptr(AppError(Ssh::explain(decoded(sshErr))));
        } else if (tarExit != 0) {
            const QString text = decoded(tarErr);
            error = std::make_exception_ptr(AppError(text.isEmpty() ? QStringLiteral("A cópia falhou.") : text));
        } else if (run->relayEnd != RelayEnd::Done) {
            error = std::make_exception_ptr(AppError(QStringLiteral("A cópia falhou.")));
        }
    }
    if (error && !run->made.isEmpty()) {
        // A failed extraction may have left a partial item, even a link out of the folder;
        // the transfer stays busy until it is gone.
        whenFinished(QtConcurrent::run(removeMade, run->made), this, [this, promise, error](const QFuture<void>&) {
            promise->setException(error);
            promise->finish();
            _busy = false;
        });
        return;
    }
    if (error)
        promise->setException(error);
    promise->finish();
    _busy = false;
}

void Transfer::_reportProgress()
{
    const qint64 now = _bytes->load();
    // The timer fires every 100 ms; a stalled stream emits nothing.
    if (now == _reported)
        return;
    _reported = now;
    Q_EMIT progress(now);
}

} // namespace pellara

#include "moc_transfer.cpp"
