#pragma once
// A temporary home with zsh start-up files for the environment page's tests: HOME and
// XDG_CONFIG_HOME point into it, the store's login shell is a fake printing the PATH written
// with setLoginPath (or the real shell given), and PATH starts with recording fakes of
// systemctl and dbus-update-activation-environment.

#include "env/env_page_state.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace pellara::test {

class EnvHome {
public:
    explicit EnvHome(std::optional<LoginShell> shell = std::nullopt)
        : home(dir.path())
        , oldHome(qgetenv("HOME"))
        , oldConfig(qgetenv("XDG_CONFIG_HOME"))
        , oldPath(qgetenv("PATH"))
    {
        QDir(home).mkpath(QStringLiteral("bin"));
        writeFile(home + "/bin/login-shell",
            "#!/bin/sh\necho 'bem-vindo'\nprintf '\\n__PATH__%s\\n' \"$(cat \"$HOME/path.txt\")\"\n"
            "echo run >> \"$HOME/bin/login-shell.log\"\n",
            0755);
        recorder(QStringLiteral("systemctl"), 0);
        recorder(QStringLiteral("dbus-update-activation-environment"), 0);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
        qputenv("PATH", home.toUtf8() + "/bin:" + oldPath);
        state = std::make_unique<EnvPageState>(std::make_unique<EnvStore>(home,
            home + QStringLiteral("/.pellara-explorer/backups"),
            shell.value_or(LoginShell { home + "/bin/login-shell", EnvShell::zsh })));
        notices = std::make_unique<QSignalSpy>(state.get(), &EnvPageState::notice);
    }
    ~EnvHome()
    {
        notices.reset();
        state.reset();
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("PATH", oldPath);
    }
    // A fake `name` that logs its arguments and exits with `rc` (printing "recusado" on stderr when failing).
    void recorder(const QString& name, int rc)
    {
        writeFile(home + "/bin/" + name,
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/%1.log\"\n"
                           "[ %2 -eq 0 ] || echo '  recusado  ' >&2\nexit %2\n")
                .arg(name)
                .arg(rc)
                .toUtf8(),
            0755);
    }
    QStringList calls(const QString& name) const
    {
        return QString::fromUtf8(readFile(home + "/bin/" + name + ".log")).split('\n', Qt::SkipEmptyParts);
    }
    void setLoginPath(const QByteArray& path) { writeFile(home + "/path.txt", path); }
    QString file(const QString& name) const { return home + QLatin1Char('/') + name; }
    // The state's next notice not yet looked at (waiting for it when needed).
    QString nextNotice()
    {
        if (notices->count() <= seen)
            (void)pellara::test::waitUntil([&] { return notices->count() > seen; }, 20000);
        return notices->count() > seen ? notices->at(seen++).at(0).toString() : QStringLiteral("<no notice>");
    }
    std::unique_ptr<QSignalSpy> notices;
    int seen = 0;

    QTemporaryDir dir;
    QString home;
    QByteArray oldHome, oldConfig, oldPath;
    std::unique_ptr<EnvPageState> state;
};

} // namespace pellara::test
