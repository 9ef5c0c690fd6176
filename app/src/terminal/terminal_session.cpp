#include "terminal/terminal_session.h"

#include "platform/pty.h"
#include "platform/shell_quote.h"
#include "platform/system_layer.h"
#include "platform/terminal_process.h"

#include <QFileInfo>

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
    _lastPtyCols = start.columns;
    _lastPtyRows = start.rows;

    connect(_pty.get(), &Pty::output, this, [this](const QByteArray& bytes) { _terminal.write(bytes); });
    connect(_pty.get(), &Pty::exited, this, [this](int) {
        _exited = true;
        _resizeTimer.stop();
        _terminal.write(QByteArrayLiteral("\r\n[terminal encerrado]\r\n"));
        Q_EMIT ended();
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

qint64 TerminalSession::pid() const
{
    return _pty ? _pty->pid() : -1;
}

void TerminalSession::send(const QByteArray& text)
{
    if (_exited || _disposed)
        return;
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
    if (!line.isEmpty())
        send((line + QLatin1Char(' ')).toUtf8());
    return refused;
}

bool TerminalSession::atPrompt() const
{
    if (_exited || _disposed)
        return false;
    return isShellAtPrompt(_pty->masterFd(), _pty->pid());
}

std::optional<QString> TerminalSession::foregroundProgram() const
{
    if (_exited || _disposed)
        return std::nullopt;
    return pellara::foregroundProgram(_pty->masterFd(), _pty->pid());
}

bool TerminalSession::follow(const QString& folder)
{
    if (folder == _folder)
        return true;
    if (_typing)
        return false;
    const std::optional<QString> q = quoteForShell(folder);
    if (!q)
        return false;
    if (!atPrompt() || _typing || _exited)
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
    disconnect(_pty.get(), nullptr, this, nullptr);
    if (!_exited)
        _pty->kill();
}

void TerminalSession::_onResize(int columns, int rows)
{
    // Narrowing: libvterm drops the cells beyond the new width from both screens, so a later
    // widening shows blanks there.
    if (_exited || _disposed)
        return;
    if (columns == _lastPtyCols && rows == _lastPtyRows) {
        _resizeTimer.stop();
        return;
    }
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
    if (_exited || _disposed || (columns == _lastPtyCols && rows == _lastPtyRows))
        return;
    _lastPtyCols = columns;
    _lastPtyRows = rows;
    _pty->resize(columns, rows);
}

} // namespace pellara

#include "moc_terminal_session.cpp"
