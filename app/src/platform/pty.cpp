#include "platform/pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace pellara {

namespace {

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Reaps children whose Pty went away before they ended; a child that ignores the hang-up and
// the termination signal is killed after a grace period.
class Reaper : public QObject {
public:
    static Reaper& instance()
    {
        static Reaper* reaper = new Reaper(QCoreApplication::instance());
        return *reaper;
    }

    void adopt(pid_t pid)
    {
        if (reap(pid))
            return;
        const int fd = openPidfd(pid);
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        QSocketNotifier* notifier = nullptr;
        if (fd >= 0) {
            notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [pid, fd, notifier, timer] {
                if (reap(pid)) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                    timer->deleteLater();
                    ::close(fd);
                }
            });
        }
        connect(timer, &QTimer::timeout, this, [pid, notifier, timer] {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            if (notifier)
                return; // the notifier reaps
            if (!reap(pid))
                timer->start(100);
            else
                timer->deleteLater();
        });
        timer->start(fd >= 0 ? 3000 : 100);
    }

private:
    using QObject::QObject;

    static bool reap(pid_t pid)
    {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    }
};

std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

Pty::Pty(QObject* parent)
    : QObject(parent)
{
}

Pty::~Pty()
{
    kill();
    _close();
}

std::optional<QString> Pty::start(const PtyStart& s)
{
    const QByteArray executable = s.executable.toLocal8Bit();
    if (executable.isEmpty() || ::access(executable.constData(), X_OK) != 0) {
        const QString reason = executable.isEmpty() ? QStringLiteral("nenhum shell definido")
                                                    : QString::fromLocal8Bit(std::strerror(errno));
        _finished = false;
        _exitCode = 127;
        QTimer::singleShot(0, this, [this] {
            _reaped = true;
            _finish();
        });
        return QStringLiteral("Não foi possível iniciar o shell %1: %2").arg(s.executable, reason);
    }

    // Everything the child needs is built before the fork: after it only async-signal-safe calls.
    std::vector<std::string> args { executable.toStdString() };
    const QString base = s.executable.section(QLatin1Char('/'), -1);
    args[0] = base.toLocal8Bit().toStdString();
    for (const QString& a : s.arguments)
        args.push_back(a.toLocal8Bit().toStdString());
    std::vector<std::string> env;
    for (auto it = s.environment.cbegin(); it != s.environment.cend(); ++it)
        env.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit().toStdString());
    std::vector<char*> argv = cStrings(args);
    std::vector<char*> envp = cStrings(env);
    const std::string folder = s.workingFolder.toLocal8Bit().toStdString();
    const std::string failure = "\r\nNão foi possível executar " + executable.toStdString() + "\r\n";

    winsize size {};
    size.ws_col = static_cast<unsigned short>(qBound(1, s.columns, 10000));
    size.ws_row = static_cast<unsigned short>(qBound(1, s.rows, 10000));

    int master = -1;
    // forkpty makes the child a session leader (setsid) with the new terminal as its
    // controlling terminal (TIOCSCTTY) on 0, 1 and 2; the window size is set before exec.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        _exitCode = 127;
        QTimer::singleShot(0, this, [this] {
            _reaped = true;
            _finish();
        });
        return QStringLiteral("Não foi possível abrir um terminal: %1").arg(reason);
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        ::close_range(3, ~0U, 0);
        if (!folder.empty())
            (void)::chdir(folder.c_str());
        ::execve(executable.constData(), argv.data(), envp.data());
        (void)::write(2, failure.data(), failure.size());
        ::_exit(127);
    }

    _pid = pid;
    _master = master;
    ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(_master, F_SETFD, FD_CLOEXEC);

    _readNotifier = new QSocketNotifier(_master, QSocketNotifier::Read, this);
    _readNotifier->setEnabled(_reading);
    connect(_readNotifier, &QSocketNotifier::activated, this, &Pty::_read);
    _writeNotifier = new QSocketNotifier(_master, QSocketNotifier::Write, this);
    _writeNotifier->setEnabled(false);
    connect(_writeNotifier, &QSocketNotifier::activated, this, &Pty::_flushWrites);

    _pidfd = openPidfd(pid);
    if (_pidfd >= 0) {
        ::fcntl(_pidfd, F_SETFD, FD_CLOEXEC);
        _exitNotifier = new QSocketNotifier(_pidfd, QSocketNotifier::Read, this);
        connect(_exitNotifier, &QSocketNotifier::activated, this, &Pty::_onChildExit);
    } else {
        // Kernels without pidfds: ask now and then.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &Pty::_onChildExit);
        poll->start(50);
    }
    return std::nullopt;
}

void Pty::_read()
{
    if (_master < 0)
        return;
    QByteArray chunk;
    char buffer[64 * 1024];
    QElapsedTimer spent;
    spent.start();
    while (chunk.size() < readBudget) {
        const ssize_t n = ::read(_master, buffer, sizeof buffer);
        if (n > 0) {
            chunk.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A program pouring output refills the terminal within a moment: waiting a little for
        // it (a few milliseconds a turn at most) makes one large write to the model instead of
        // many small ones, each with its own wake-up. Small reads (an echoed key) never wait.
        if (n < 0 && errno == EAGAIN && chunk.size() >= floodChunk && spent.elapsed() < readWaitMs) {
            pollfd p { _master, POLLIN, 0 };
            if (::poll(&p, 1, 1) > 0)
                continue;
        }
        if (n == 0 || errno == EIO) {
            // Every slave end is closed: nothing more will come.
            _hungUp = true;
            if (_readNotifier)
                _readNotifier->setEnabled(false);
        }
        break; // EAGAIN: drained for now
    }
    if (!chunk.isEmpty())
        Q_EMIT output(chunk);
    if (_hungUp && _reaped)
        _finish();
}

void Pty::_onChildExit()
{
    if (_reaped || _pid <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(_pid), &status, WNOHANG);
    if (r == 0)
        return;
    _reaped = true;
    if (r == _pid)
        _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (_exitNotifier)
        _exitNotifier->setEnabled(false);
    // What the child wrote before it ended is in the terminal's buffer: read it to the end (or
    // until only descendants that outlive it could still be writing) before reporting.
    while (!_hungUp && _master >= 0) {
        QByteArray chunk;
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::read(_master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                chunk.append(buffer, n);
        if (!chunk.isEmpty())
            Q_EMIT output(chunk);
        if (n == 0 || errno == EIO)
            _hungUp = true;
        break;
    }
    _finish();
}

void Pty::_finish()
{
    if (_finished)
        return;
    _finished = true;
    _close();
    Q_EMIT exited(_exitCode);
}

void Pty::_close()
{
    delete _readNotifier;
    _readNotifier = nullptr;
    delete _writeNotifier;
    _writeNotifier = nullptr;
    delete _exitNotifier;
    _exitNotifier = nullptr;
    if (_master >= 0)
        ::close(_master);
    _master = -1;
    if (_pidfd >= 0)
        ::close(_pidfd);
    _pidfd = -1;
    _pending.clear();
}

void Pty::write(const QByteArray& bytes)
{
    if (_master < 0 || _finished || bytes.isEmpty())
        return;
    _pending.append(bytes);
    _flushWrites();
}

void Pty::_flushWrites()
{
    while (!_pending.isEmpty() && _master >= 0) {
        const ssize_t n = ::write(_master, _pending.constData(), size_t(_pending.size()));
        if (n > 0) {
            _pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            _pending.clear(); // the terminal is gone
        break;
    }
    if (_writeNotifier)
        _writeNotifier->setEnabled(!_pending.isEmpty());
}

void Pty::setReading(bool on)
{
    _reading = on;
    if (_readNotifier && !_hungUp)
        _readNotifier->setEnabled(on);
}

void Pty::resize(int columns, int rows)
{
    if (_master < 0)
        return;
    winsize size {};
    size.ws_col = static_cast<unsigned short>(qBound(1, columns, 10000));
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 10000));
    ::ioctl(_master, TIOCSWINSZ, &size);
}

void Pty::kill(int signal)
{
    if (!running())
        return;
    const pid_t pid = pid_t(_pid);
    if (_master >= 0) {
        const pid_t foreground = ::tcgetpgrp(_master);
        if (foreground > 0 && foreground != pid)
            ::kill(-foreground, signal);
    }
    ::kill(-pid, signal);
    ::kill(pid, signal);
    // Closing the master hangs up the terminal: the shell (which may ignore the signal, as
    // interactive shells do with SIGTERM) gets SIGHUP and passes it to its jobs.
    _close();
    _hungUp = true;
    _finished = true; // no exit report for a terminal we ended
    Reaper::instance().adopt(pid);
}

} // namespace pellara

#include "moc_pty.cpp"
