#pragma once
// The environment store's work on the start-up files, synchronous and throwing. EnvStore
// runs it off the UI thread; tools and tests may call it directly.

#include "env/env_var.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellara {

class EnvFiles {
public:
    EnvFiles(QString home, QString backupFolder)
        : _home(std::move(home))
        , _backupFolder(std::move(backupFolder))
    {
    }

    // ".zshenv", ".zprofile", ".zshrc", ".zlogin": the only files read or written, in this order.
    static const QStringList& files();

    const QString& home() const { return _home; }
    const QString& backupFolder() const { return _backupFolder; }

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

private:
    QString _home;
    QString _backupFolder;
};

} // namespace pellara
