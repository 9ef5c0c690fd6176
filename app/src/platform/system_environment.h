#pragma once
// The user's folders, shell and the variables the session hands to applications.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QString>
#include <QUrl>
#include <QStringList>

namespace pellara {

class SystemEnvironment {
public:
    virtual ~SystemEnvironment() = default;
    // HOME, else the account's home folder, else "/".
    virtual QString home() const = 0;
    // SHELL, else the account's shell, else "/bin/sh".
    virtual QString shell() const = 0;
    // Variables for applications started later by the session.
    virtual QFuture<void> setEnvForApps(const QString& name, const QString& value) const = 0;
    // The account's login shell: its entry in the password database, else SHELL, else
    // "/bin/sh". Not pure, so existing fakes keep building.
    virtual QString loginShell() const;
    // PATH of a fresh login shell `shell` (bash, zsh, fish; others as bash), element by element.
    virtual QFuture<QStringList> loginPath(const QString& shell) const = 0;
    // Opens `url` in the user's default application (a web address: the browser), outside
    // the application; false when the desktop reports a failure. Not pure, so existing
    // fakes keep building.
    virtual bool openUrl(const QUrl& url) const;
};

} // namespace pellara
