#pragma once
// One terminal: the emulator model joined to a pseudo-terminal running the user's login
// shell. Tracks whether the user has a half-typed line (`typing`), follows the explorer's
// folder only while the shell sits at its prompt, forwards view resizes to the shell after a
// debounce, and shows "[terminal encerrado]" when the shell ends. The shell's output is parsed
// a bounded share of each turn of the event loop, so a flood never holds the window; while
// the backlog is large the terminal is not read, and the program writing waits.

#include "terminal/terminal_emulator.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

namespace pellara {

class Pty;

class TerminalSession : public QObject {
    Q_OBJECT
public:
    explicit TerminalSession(const QString& folder, int resizeDebounceMs = 70, QObject* parent = nullptr);
    ~TerminalSession() override;

    TerminalEmulator& terminal() { return _terminal; }
    const TerminalEmulator& terminal() const { return _terminal; }
    int resizeDebounce() const { return _resizeDebounce; }
    bool exited() const { return _exited; }
    bool typing() const { return _typing; }
    const QString& folder() const { return _folder; }
    qint64 pid() const;
    int lastPtyColumns() const { return _lastPtyCols; }
    int lastPtyRows() const { return _lastPtyRows; }
    bool resizePending() const { return _resizeTimer.isActive(); }
    // Output read from the shell and not yet parsed, in bytes.
    qsizetype backlog() const { return _backlog.size() - _parsed; }

    // Longest a turn of the event loop parses output.
    static constexpr int parseBudgetMs = 6;
    // Above this backlog the terminal is not read.
    static constexpr qsizetype backlogLimit = 2 * 1024 * 1024;

    // Text for the shell (typed, pasted, reports, answers); ignored once the shell ended.
    void send(const QByteArray& text);
    // Types the quoted paths, space-separated and followed by a space; no Enter. The paths
    // that cannot be quoted (control characters) are left out and returned.
    QStringList insertPaths(const QStringList& paths);
    // The shell's own process group is the terminal's foreground group.
    bool atPrompt() const;
    // The short name of the program in the foreground, none at the prompt or after the end.
    std::optional<QString> foregroundProgram() const;
    // Changes the shell into `folder` when nothing is typed and the shell is at its prompt;
    // true when the shell is now there.
    bool follow(const QString& folder);
    // Ends the shell unless it has already ended; the session shows its last screen.
    void dispose();

    void _onResize(int columns, int rows);

Q_SIGNALS:
    // The shell ended (after its last output).
    void ended();

private:
    void _apply();
    void _receive(const QByteArray& bytes);
    void _parse();
    void _end();

    TerminalEmulator _terminal;
    int _resizeDebounce;
    std::unique_ptr<Pty> _pty;
    QString _folder;
    int _lastPtyCols = 0;
    int _lastPtyRows = 0;
    bool _resizedOnce = false;
    QTimer _resizeTimer;
    QByteArray _backlog;
    qsizetype _parsed = 0; // bytes of _backlog already parsed
    // Bytes parsed at a time, fitted to the parsing's speed; never fewer than four times what
    // the emulator's fast scrolling of plain lines takes.
    static constexpr qsizetype smallestSlice = 4 * TerminalEmulator::fastScrollMinBytes;
    qsizetype _slice = smallestSlice;
    QTimer _parseTimer;
    bool _ending = false; // the shell ended; the backlog is parsed first
    bool _exited = false;
    bool _typing = false;
    bool _disposed = false;
};

} // namespace pellara
