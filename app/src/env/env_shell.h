#pragma once
// Which shell's start-up files a store edits, and how that shell is asked for its PATH.

#include <QString>

namespace pellara {

enum class EnvShell { bash, zsh, fish };

// How a file's lines are written: POSIX sh (bash, zsh) or fish.
enum class EnvSyntax { sh, fish };

struct LoginShell {
    QString program; // the executable run for the login PATH
    EnvShell kind = EnvShell::zsh;

    // The shell named by `program`'s file name: zsh, fish, else bash (whose ~/.profile sh,
    // dash and ksh read too).
    static LoginShell of(const QString& program);
    // The account's login shell (the system layer's loginShell).
    static LoginShell forUser();
};

// "bash", "zsh" or "fish".
QString envShellName(EnvShell shell);

// `text` as one fish single-quoted word: each \ written \\ and each ' written \'.
QString fishQuote(const QString& text);

// `text` as one quoted word of `syntax` (singleQuote or fishQuote).
QString envQuote(EnvSyntax syntax, const QString& text);

} // namespace pellara
