#pragma once
// The environment store's work on the start-up files, synchronous and throwing. EnvStore
// runs it off the UI thread; tools and tests may call it directly.

#include "env/env_shell.h"
#include "env/env_var.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellara {

// Where the page writes for the login shell, read from the files as they now are.
struct EnvTargets {
    // Where a new variable goes: zsh ".zprofile", bash newFileForBash(), fish config.fish.
    QString newVariableFile;
    // Where a folder put at the front of PATH goes: zsh ".zshrc", else as newVariableFile.
    QString pathFile;
    // The file choices of the variable dialog, the recommended one first, with their labels.
    QList<std::pair<QString, QString>> dialogFiles;
};

class EnvFiles {
public:
    // `shell` is the account's login shell: its files come first, and new variables and PATH
    // folders go where it reads them.
    EnvFiles(QString home, QString backupFolder, EnvShell shell = EnvShell::zsh)
        : _home(std::move(home))
        , _backupFolder(std::move(backupFolder))
        , _shell(shell)
    {
    }

    // The fixed start-up files of one shell, relative to the home folder, in the order it reads
    // them: bash ".bash_profile", ".bash_login", ".profile", ".bashrc"; zsh ".zshenv",
    // ".zprofile", ".zshrc", ".zlogin"; fish ".config/fish/config.fish" (after conf.d/*.fish).
    static const QStringList& shellFiles(EnvShell shell);
    // The files read, in order: the login shell's, then bash's, zsh's and fish's others,
    // fish's conf.d/*.fish by name before its config.fish.
    QStringList files() const;
    // One of the shells' files, or a ".config/fish/conf.d/NAME.fish"; nothing else is written.
    static bool isKnownFile(const QString& file);
    static EnvSyntax syntaxOf(const QString& file);

    // The file both a login and an interactive bash read. bash reads one login file, the first
    // of .bash_profile, .bash_login and .profile that exists, and an interactive shell that
    // is not a login shell (the usual terminal) reads .bashrc. Debian's and Ubuntu's .profile
    // sources .bashrc, and desktop sessions read .profile: so ".bashrc" when the login file
    // sources it or there is none (terminals then read it at once), else that login file,
    // which the user made the place their login shells read.
    QString newFileForBash() const;
    // Where the login shell's new variables and PATH folders go, as the files now stand.
    EnvTargets targets() const;
    // The targets read from no file: bash as when .profile sources .bashrc.
    static EnvTargets fallbackTargets(EnvShell shell);

    const QString& home() const { return _home; }
    const QString& backupFolder() const { return _backupFolder; }
    EnvShell shell() const { return _shell; }

    QList<EnvVar> read() const;
    void add(const QString& file, const QString& name, const QString& value) const;
    void update(const EnvVar& var, const QString& name, const QString& value) const;
    void remove(const EnvVar& var) const;
    void setEnabled(const EnvVar& var, bool on) const;
    void addToPath(const QString& file, const QString& folder) const;

    // The refusals of add and update, without touching any file.
    static void _check(const QString& name, const QString& value);

    // An edit of a file's lines; it throws to refuse, and then nothing is written.
    using Edit = std::function<void(QStringList& lines)>;
    // The one way a file changes: read it afresh (through links), apply `edit`, copy the old
    // content into the backup folder, write the new content atomically over the real file.
    void _rewrite(const QString& file, const Edit& edit) const;
    // _rewrite of var's file replacing its line by `newLine`, or deleting it when none;
    // refused when the line at var.line is no longer var.text.
    void _replace(const EnvVar& var, const std::optional<QString>& newLine) const;
    // A line that sets more than one variable is never rewritten.
    static void _refuseShared(const EnvVar& var);

private:
    static EnvTargets bashTargets(const QString& chosen);

    QString _home;
    QString _backupFolder;
    EnvShell _shell;
};

} // namespace pellara
