// Program names from command lines, the change-folder command and the shell's environment.
#include "platform/terminal_process.h"

#include <gtest/gtest.h>

using namespace pellara;

// Calls three helpers directly, without starting a shell: the name taken from a command line, the
// cd line and the environment built for a shell. The last one depends on the test process's own
// variables, so its test changes them and puts LANG back.
TEST(ProgramName, FromCommandLines)
{
    // After an interpreter such as node or python the script gives the name, without its folder
    // and last extension: tool.dart.snapshot becomes tool.dart. An option in that place, as in
    // python3 -m, leaves the interpreter's name.
    const std::pair<QString, std::optional<QString>> cases[] = {
        { "/usr/local/bin/node /srv/app/server.js", "server" },
        { "vim notes.txt", "vim" },
        { "python3 -m http.server", "python3" },
        { "bun run dev", "run" },
        { "python manage.py runserver", "manage" },
        { "dart /x/tool.dart.snapshot", "tool.dart" },
        { "  htop  ", "htop" },
        { "node", "node" },
        { "/opt/app.mjs", "app" },
        { "", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const auto& [line, name] : cases)
        EXPECT_EQ(programName(line), name) << line.toStdString();
    // Argument lists keep words with spaces whole.
    EXPECT_EQ(programName(QStringList { "/opt/my tools/node", "/srv/my app/main.js" }), QStringLiteral("main"));
}

TEST(ChangeDirectoryCommand, StartsWithASpaceAndEndsOptions)
{
    EXPECT_EQ(changeDirectoryCommand("'-x'"), QStringLiteral(" cd -- '-x'"));
}

TEST(ShellEnvironment, SetsTermAndLangOnlyWhenAbsent)
{
    const QByteArray oldLang = qgetenv("LANG");
    qputenv("TERM", "dumb");
    qputenv("LANG", "en_GB.UTF-8");
    // TERM is replaced although the process already has one, while the LANG it has is kept.
    QMap<QString, QString> env = shellEnvironment();
    EXPECT_EQ(env.value("TERM"), QStringLiteral("xterm-256color"));
    EXPECT_EQ(env.value("LANG"), QStringLiteral("en_GB.UTF-8"));
    qunsetenv("LANG");
    env = shellEnvironment();
    // pt_BR.UTF-8 when the system has it, else C.UTF-8.
    const bool brazilian = env.value("LANG") == QStringLiteral("pt_BR.UTF-8");
    const bool fallback = env.value("LANG") == QStringLiteral("C.UTF-8");
    EXPECT_TRUE(brazilian || fallback) << env.value("LANG").toStdString();
    qputenv("LANG", oldLang);
}
