/*
 * Joins an emulator to a login shell on a pseudo-terminal. Shell output arrives in _receive, waits
 * in _backlog and is fed to the emulator by _parse; typed text and the emulator's own answers go
 * back through send. _ending means the shell has exited but output may still wait, _exited that
 * the closing line is shown, and _disposed that the owner is done with the session. Size changes
 * go from the emulator through _onResize to _apply.
 */
#include "terminal/terminal_session.h"

#include "platform/pty.h"
#include "platform/shell_quote.h"
#include "platform/system_layer.h"
#include "platform/terminal_process.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace pellara {

TerminalSession::TerminalSession(const QString& folder, int resizeDebounceMs, QObject* parent)
    : QObject(parent)
    , _resizeDebounce(resizeDebounceMs)
    , _pty(std::make_unique<Pty>())
    , _folder(folder)
{
    _resizeTimer.setSingleShot(true);
    connect(&_resizeTimer, &QTimer::timeout, this, &TerminalSession::_apply);

    PtyStart start;
    start.executable = systemLayer().shell();
    start.arguments = { QStringLiteral("-l") };
    start.environment = shellEnvironment();
    start.workingFolder = QFileInfo(folder).isDir() ? folder : systemLayer().home();
    start.columns = _terminal.columns();
    start.rows = _terminal.rows();
    // The size the shell starts with, so a first resize to that same size is not sent.
    _lastPtyCols = start.columns;
    _lastPtyRows = start.rows;

    _parseTimer.setSingleShot(true);
    _parseTimer.setInterval(0);
    connect(&_parseTimer, &QTimer::timeout, this, &TerminalSession::_parse);
    connect(_pty.get(), &Pty::output, this, &TerminalSession::_receive);
    connect(_pty.get(), &Pty::exited, this, [this](int) {
        _ending = true;
        _resizeTimer.stop();
        // With output still waiting, _parse calls _end after the last of it, which keeps the
        // closing line below the program's final output.
        if (backlog() == 0)
            _end();
    });
    _terminal.setOutputCallback([this](const QByteArray& text) { send(text); });
    _terminal.setResizeCallback([this](int columns, int rows) { _onResize(columns, rows); });

    if (const std::optional<QString> error = _pty->start(start))
        _terminal.write((*error + QStringLiteral("\r\n")).toUtf8());
}

TerminalSession::~TerminalSession()
{
    dispose();
}

void TerminalSession::_receive(const QByteArray& bytes)
{
    _backlog.append(bytes);
    // Parsed at once when nothing waits (an echoed key is drawn in the same turn).
    if (!_parseTimer.isActive())
        _parse();
}

void TerminalSession::_parse()
{
    QElapsedTimer spent;
    spent.start();
    constexpr qint64 budget = qint64(parseBudgetMs) * 1000 * 1000;
    while (_parsed < _backlog.size() && spent.nsecsElapsed() < budget) {
        const qsizetype n = std::min(_slice, _backlog.size() - _parsed);
        const qint64 before = spent.nsecsElapsed();
        // fromRawData copies nothing, so _backlog must not be altered until write returns.
        _terminal.write(QByteArray::fromRawData(_backlog.constData() + _parsed, n));
        _parsed += n;
        // Slices that take a small part of the budget grow (plain lines go fast in large
        // pieces), slow ones shrink, but never below what the emulator's fast scrolling
        // needs: on a slow machine smaller slices would only make every line slower.
        const qint64 took = spent.nsecsElapsed() - before;
        // With 6 ms to spend, a full slice under 0.75 ms doubles the size and one over 3 ms halves
        // it. A short last piece may be quick only for its length, so it does not count towards
        // growing.
        if (took < budget / 8 && n == _slice)
            _slice = std::min<qsizetype>(_slice * 2, 1024 * 1024);
        else if (took > budget / 2)
            _slice = std::max<qsizetype>(_slice / 2, smallestSlice);
    }
    if (_parsed == _backlog.size()) {
        _backlog.clear();
        _parsed = 0;
    } else if (_parsed > _backlog.size() / 2) {
        // Removing the parsed front moves the rest down, so it waits until more than half is
        // parsed; fewer bytes are then moved than dropped.
        _backlog.remove(0, _parsed);
        _parsed = 0;
    }
    const qsizetype left = backlog();
    if (!_disposed && !_ending)
        _pty->setReading(left < backlogLimit);
    if (left > 0)
        _parseTimer.start(); // the rest on the next turns, after other events
    else if (_ending)
        _end();
}

void TerminalSession::_end()
{
    // Both the exit handler and _parse come here; the flag keeps ended() to one emission.
    if (_exited)
        return;
    _exited = true;
    _terminal.write(QByteArrayLiteral("\r\n[terminal encerrado]\r\n"));
    Q_EMIT ended();
}

qint64 TerminalSession::pid() const
{
    return _pty ? _pty->pid() : -1;
}

void TerminalSession::send(const QByteArray& text)
{
    if (_ending || _disposed)
        return;
    // Enter or Ctrl+C as the last byte ends the line: "ls" sets _typing, "ls" with Enter clears
    // it. Empty text leaves it as it was.
    if (!text.isEmpty())
        _typing = !(text.endsWith('\r') || text.endsWith('\x03'));
    _pty->write(text);
}

QStringList TerminalSession::insertPaths(const QStringList& paths)
{
    QStringList quoted;
    QStringList refused;
    for (const QString& path : paths) {
        if (const std::optional<QString> q = quoteForShell(path))
            quoted.append(*q);
        else
            refused.append(path);
    }
    const QString line = quoted.join(QLatin1Char(' '));
    // Going through send sets _typing, so follow() refuses to move the shell until the line is
    // entered or cancelled.
    if (!line.isEmpty())
        send((line + QLatin1Char(' ')).toUtf8());
    return refused;
}

bool TerminalSession::atPrompt() const
{
    if (_ending || _disposed)
        return false;
    return isShellAtPrompt(_pty->masterFd(), _pty->pid());
}

std::optional<QString> TerminalSession::foregroundProgram() const
{
    if (_ending || _disposed)
        return std::nullopt;
    return pellara::foregroundProgram(_pty->masterFd(), _pty->pid());
}

bool TerminalSession::follow(const QString& folder)
{
    if (folder == _folder)
        return true;
    if (_typing)
        return false;
    // A refusal leaves _folder as it was, so the same folder can be asked for again later.
    const std::optional<QString> q = quoteForShell(folder);
    if (!q)
        return false;
    if (!atPrompt() || _typing || _ending)
        return false;
    _folder = folder;
    _pty->write((changeDirectoryCommand(*q) + QLatin1Char('\r')).toUtf8());
    return true;
}

void TerminalSession::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _resizeTimer.stop();
    // Cut off before the kill, so the exit it causes brings no closing line and no ended() here.
    disconnect(_pty.get(), nullptr, this, nullptr);
    if (!_ending)
        _pty->kill();
}

void TerminalSession::_onResize(int columns, int rows)
{
    // Narrowing: libvterm drops the cells beyond the new width from both screens, so a later
    // widening shows blanks there.
    if (_ending || _disposed)
        return;
    // Back at the size the shell already has: going from 80 to 100 columns and back within the
    // wait sends nothing.
    if (columns == _lastPtyCols && rows == _lastPtyRows) {
        _resizeTimer.stop();
        return;
    }
    // The first change goes out at once. Later ones restart the timer, and _apply reads the
    // emulator's size when it fires, so a drag sends its last size.
    if (_resizedOnce && _resizeDebounce > 0) {
        _resizeTimer.start(_resizeDebounce);
        return;
    }
    _resizedOnce = true;
    _apply();
}

void TerminalSession::_apply()
{
    const int columns = _terminal.columns();
    const int rows = _terminal.rows();
    if (_ending || _disposed || (columns == _lastPtyCols && rows == _lastPtyRows))
        return;
    _lastPtyCols = columns;
    _lastPtyRows = rows;
    _pty->resize(columns, rows);
}

} // namespace pellara

#include "moc_terminal_session.cpp"
