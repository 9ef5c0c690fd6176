#pragma once
// Sessions in these tests run /bin/sh (or another shell) as a login shell with a temporary
// home, and wait for what the screen shows instead of sleeping.

#include "terminal/terminal_session.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pellara::test {

struct ShellEnv {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    QByteArray oldShell = qgetenv("SHELL");
    explicit ShellEnv(const QByteArray& shell = "/bin/sh")
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("SHELL", shell);
        qunsetenv("ENV");
        qputenv("PS1", "$ ");
    }
    ~ShellEnv()
    {
        qputenv("HOME", oldHome);
        qputenv("SHELL", oldShell);
    }
    // An executable script `name` in the temporary home (a stand-in shell): its path, empty
    // when it could not be written.
    QString script(const QString& name, const QByteArray& body) const
    {
        const QString path = home.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
            return {};
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

inline QString screenText(const TerminalSession& s)
{
    const TerminalEmulator& t = s.terminal();
    return t.text(0, 0, t.lineCount(), 0);
}

// Waits until the screen (scrollback included) holds `text`.
inline bool waitForText(const TerminalSession& s, const QString& text, int ms = 20000)
{
    return pellara::test::waitUntil([&] { return screenText(s).contains(text); }, ms);
}

inline bool waitForPrompt(const TerminalSession& s, int ms = 20000)
{
    return pellara::test::waitUntil(
        [&] {
            const QString text = screenText(s).trimmed();
            return s.atPrompt() && (text.endsWith(QLatin1Char('$')) || text.endsWith(QLatin1Char('#')));
        },
        ms);
}

} // namespace pellara::test
