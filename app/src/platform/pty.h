#pragma once
// A process on a new pseudo-terminal. The child is a session leader with the terminal as its
// controlling terminal, default signal handlers and its window size set before exec. A reader
// thread drains the master as fast as the program writes (a flood never waits for the event
// loop) and hands what it read to the UI thread in bounded pieces; the exit is reported only
// after the child is reaped and its output drained.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace pellara {

class PtyReader;

struct PtyStart {
    QString executable;
    QStringList arguments; // after argv[0], which is the executable's name
    QString workingFolder;
    QMap<QString, QString> environment; // the whole environment of the child
    int columns = 80;
    int rows = 24;
};

class Pty : public QObject {
    Q_OBJECT
public:
    explicit Pty(QObject* parent = nullptr);
    // Hangs up the terminal and ends the child's process group unless it has exited.
    ~Pty() override;

    // Starts the child; the error text (Portuguese) when it could not be started, in which
    // case exited() follows on the event loop with code 127.
    std::optional<QString> start(const PtyStart& start);

    qint64 pid() const { return _pid; }
    int masterFd() const { return _master; }
    bool running() const { return _pid > 0 && !_reaped && !_finished; }

    void write(const QByteArray& bytes);
    void resize(int columns, int rows);
    // Stops or resumes reading the terminal: while stopped the kernel's buffer fills and the
    // program writing blocks. The exit is still noticed.
    void setReading(bool on);
    // Sends `signal` to the child, its process group and the foreground group, hangs up the
    // terminal and leaves the reaping to a process-wide reaper; no exited() follows.
    void kill(int signal = 15);

    // Most bytes read ahead and handed to one output(); the reader waits while that much is
    // not yet taken.
    static constexpr qsizetype readBudget = 1024 * 1024;

Q_SIGNALS:
    void output(const QByteArray& bytes);
    // Once, after the last output.
    void exited(int code);

private:
    void _drain();
    void _onChildExit();
    void _flushWrites();
    void _finish();
    void _close();

    qint64 _pid = -1;
    int _master = -1;
    int _pidfd = -1;
    bool _reaped = false;
    bool _hungUp = false; // the master reported EIO: every slave end is closed
    bool _finished = false;
    bool _reading = true;
    int _exitCode = -1;
    QByteArray _pending; // input the terminal could not take yet
    std::unique_ptr<PtyReader> _reader;
    QSocketNotifier* _readyNotifier = nullptr;
    QSocketNotifier* _writeNotifier = nullptr;
    QSocketNotifier* _exitNotifier = nullptr;
};

} // namespace pellara
