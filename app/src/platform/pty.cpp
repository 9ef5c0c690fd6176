#include "platform/pty.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <mutex>
#include <thread>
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

// Reads the master on its own thread into a buffer the UI thread takes. It waits (reading
// nothing, so the program writing blocks) while the buffer is full or reading is paused, and
// ends at the hang-up or when stopped. readyFd() becomes readable when the buffer gets its
// first bytes or the hang-up comes: the UI thread watches it as it would the terminal itself,
// so output keeps its place among the other events.
class PtyReader {
public:
    explicit PtyReader(int fd)
        : _fd(fd)
        , _wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , _ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        _thread = std::thread([this] { _run(); });
    }
    ~PtyReader()
    {
        stop();
        for (const int fd : { _wake, _ready })
            if (fd >= 0)
                ::close(fd);
    }

    // Ends the thread and waits for it: nothing is added to the buffer afterwards.
    void stop()
    {
        if (!_thread.joinable())
            return;
        {
            const std::lock_guard lock(_mutex);
            _stop = true;
        }
        _poke();
        _thread.join();
    }

    int readyFd() const { return _ready; }

    void setReading(bool on)
    {
        {
            const std::lock_guard lock(_mutex);
            if (_reading == on)
                return;
            _reading = on;
        }
        _poke();
    }
    // Everything read so far; readyFd() is cleared first.
    QByteArray take()
    {
        uint64_t v;
        (void)!::read(_ready, &v, sizeof v);
        QByteArray out;
        bool wasFull;
        {
            const std::lock_guard lock(_mutex);
            wasFull = !_room();
            out.swap(_data);
        }
        if (wasFull)
            _poke();
        return out;
    }
    // Every slave end is closed; set after the last bytes were added.
    bool hungUp() const { return _hungUp.load(); }

private:
    static constexpr size_t chunk = 64 * 1024;
    bool _room() const { return _data.size() + qsizetype(chunk) <= Pty::readBudget; }
    static void _signal(int fd)
    {
        const uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
    void _poke() { _signal(_wake); }
    void _notify() { _signal(_ready); }
    void _run()
    {
        std::vector<char> buffer(chunk);
        for (;;) {
            bool canRead;
            {
                const std::lock_guard lock(_mutex);
                if (_stop)
                    return;
                canRead = _reading && _room();
            }
            pollfd fds[2] = { { _wake, POLLIN, 0 }, { _fd, POLLIN, 0 } };
            if (::poll(fds, canRead ? 2 : 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents) {
                uint64_t v;
                (void)!::read(_wake, &v, sizeof v);
                continue;
            }
            if (!canRead || !fds[1].revents)
                continue;
            const ssize_t n = ::read(_fd, buffer.data(), buffer.size());
            if (n > 0) {
                bool first;
                {
                    const std::lock_guard lock(_mutex);
                    first = _data.isEmpty();
                    _data.append(buffer.data(), qsizetype(n));
                }
                if (first)
                    _notify();
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            _hungUp = true; // 0 or EIO: nothing more will come
            _notify();
            return;
        }
    }

    int _fd;
    int _wake; // tells the thread to look again (stop, room, reading)
    int _ready; // tells the UI thread there is something to take
    std::mutex _mutex;
    QByteArray _data;
    bool _reading = true;
    bool _stop = false;
    std::atomic<bool> _hungUp { false };
    std::thread _thread;
};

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

    _reader = std::make_unique<PtyReader>(_master);
    _reader->setReading(_reading);
    _readyNotifier = new QSocketNotifier(_reader->readyFd(), QSocketNotifier::Read, this);
    connect(_readyNotifier, &QSocketNotifier::activated, this, &Pty::_drain);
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

void Pty::_drain()
{
    if (!_reader)
        return;
    // The hang-up is looked at first: it is set after the last bytes, which take() then has.
    const bool hungUp = _reader->hungUp();
    const QByteArray chunk = _reader->take();
    if (hungUp)
        _hungUp = true;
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
    // What the child wrote before it ended is in the reader's and the terminal's buffers: read
    // it to the end (or until only descendants that outlive it could still be writing) before
    // reporting.
    QByteArray chunk;
    if (_reader) {
        // Stopped before its buffer is taken, so no byte it reads meanwhile is left behind.
        _reader->stop();
        const bool hungUp = _reader->hungUp();
        chunk = _reader->take();
        delete _readyNotifier;
        _readyNotifier = nullptr;
        _reader.reset(); // the master is read here from now on
        _hungUp = _hungUp || hungUp;
    }
    if (!_hungUp && _master >= 0) {
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::read(_master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                chunk.append(buffer, n);
        if (n == 0 || errno == EIO)
            _hungUp = true;
    }
    if (!chunk.isEmpty()) {
        const QPointer<Pty> alive(this);
        Q_EMIT output(chunk);
        if (!alive)
            return;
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
    delete _readyNotifier;
    _readyNotifier = nullptr;
    _reader.reset(); // before the master closes under it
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
    if (_reader)
        _reader->setReading(on);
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
