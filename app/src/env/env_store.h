#pragma once
// The environment variables exported by the user's shell start-up files (bash, zsh and fish,
// the login shell's first), read and edited line by line; every other byte of those files
// stays as it was.
//
// Each operation runs off the UI thread, one at a time in the order called, and reports
// through its future. Failures: EnvFormatError (refused edit: a bad name, a value on more
// than one line, or a line that changed since it was read), EnvArgumentError (a file other
// than the four) and EnvFileError (reading, backing up or writing failed, including a file
// that is not valid UTF-8). A refused or failed operation leaves the files as they were.
// Before a file changes, its old content is copied into the backup folder (created 0700,
// each copy 0600, named file + "." + local time such as .zshrc.2026-03-01T09-15-30.250417);
// then the file is replaced atomically with its mode kept, and a start-up file that is a
// symbolic link stays one while the file it points to changes.

#include "env/env_files.h"

#include <QFuture>
#include <memory>

class QThreadPool;

namespace pellara {

class EnvStore {
public:
    // `home` holds the start-up files; backups go to `backupFolder`; `shell` is the login
    // shell, whose files come first and which is asked for the login PATH.
    EnvStore(QString home, QString backupFolder, LoginShell shell = { QStringLiteral("/bin/zsh"), EnvShell::zsh });
    // The user's store: the system layer's home folder, home + "/.pellara-explorer/backups"
    // and the account's login shell.
    static std::unique_ptr<EnvStore> forUser();
    // Waits for operations already queued.
    ~EnvStore();
    EnvStore(const EnvStore&) = delete;
    EnvStore& operator=(const EnvStore&) = delete;

    const QString& home() const { return _files.home(); }
    const LoginShell& shell() const { return _shell; }
    const QString& backupFolder() const { return _files.backupFolder(); }

    // Every variable line of the start-up files that exist, file by file, then by line.
    QFuture<QList<EnvVar>> read() const;
    // Where new variables and PATH folders go, as the files now stand.
    QFuture<EnvTargets> targets() const;
    // Appends "export NAME=VALUE" to `file` (created when missing), which then ends with that
    // line and one line feed. The value is written as given: quote it beforehand.
    QFuture<void> add(const QString& file, const QString& name, const QString& value) const;
    // Replaces the variable's line with the new name and value, keeping it on or off.
    QFuture<void> update(const EnvVar& var, const QString& name, const QString& value) const;
    // Deletes the variable's line.
    QFuture<void> remove(const EnvVar& var) const;
    // Rewrites the variable's line with or without the off-marker, leading spaces dropped.
    QFuture<void> setEnabled(const EnvVar& var, bool on) const;
    // Puts `folder` at the front of PATH: appends export PATH='<folder>':"$PATH" to `file`.
    QFuture<void> addToPath(const QString& file, const QString& folder) const;

private:
    template <typename T, typename Work> QFuture<T> _run(Work work) const;

    LoginShell _shell;
    EnvFiles _files;
    std::unique_ptr<QThreadPool> _queue; // one thread, so operations never overlap
};

} // namespace pellara
