#pragma once
// What the terminals ask of the system about the processes on their terminals: the shell's
// environment, the change-folder command, whether the shell is at its prompt and the name of
// the program in the foreground. Read from the terminal and /proc; no process is started.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellara {

// The process environment with TERM=xterm-256color, COLORTERM=truecolor when unset, and LANG
// "pt_BR.UTF-8" when unset ("C.UTF-8" when that locale is not installed).
QMap<QString, QString> shellEnvironment();

// " cd -- " + the already-quoted folder: kept out of the history, safe for names starting
// with "-".
QString changeDirectoryCommand(const QString& quotedFolder);

// True when the terminal's foreground process group is the shell's own (`shellPid`).
bool isShellAtPrompt(int masterFd, qint64 shellPid);

// The short name of the foreground group leader's program, none when the shell itself is in
// the foreground or nothing can be read.
std::optional<QString> foregroundProgram(int masterFd, qint64 shellPid);

// The program's short name from a command line (split at white space) or its argument list:
// the first word after its last "/"; for node, python, python3, dart and bun the script named
// by the second word when it is not an option; without a trailing .js/.mjs/.py/.dart/.snapshot.
std::optional<QString> programName(const QString& commandLine);
std::optional<QString> programName(const QStringList& words);

} // namespace pellara
