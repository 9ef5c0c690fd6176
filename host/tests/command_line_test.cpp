// The command line's answers before any window, and which environments have a display.
#include "linux/command_line.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using host::commandLineAnswer;
using host::displayAvailable;

// Checks two decisions made before any window exists: whether the arguments call for a printed
// answer, and whether a display can be reached. commandLineAnswer returns an optional text, and an
// empty optional means that the program should run. displayAvailable reads variables through a
// function passed to it, so the cases never touch the real environment.
TEST(CommandLine, HelpAndVersionAnswerOtherArgumentsRunTheProgram)
{
    const QString version = QStringLiteral("1.2.3");
    EXPECT_EQ(commandLineAnswer({ "--version" }, version), QStringLiteral("Pellara Explorer 1.2.3\n"));
    // The flag counts at any position, here after a path.
    EXPECT_EQ(commandLineAnswer({ "/tmp", "--version" }, version), QStringLiteral("Pellara Explorer 1.2.3\n"));
    for (const char* help : { "--help", "-h" }) {
        const auto answer = commandLineAnswer({ help }, version);
        ASSERT_TRUE(answer) << help;
        EXPECT_TRUE(answer->startsWith(QStringLiteral("Uso: Pellara_Explorer"))) << answer->toStdString();
    }
    EXPECT_FALSE(commandLineAnswer({}, version));
    EXPECT_FALSE(commandLineAnswer({ "/home/ana", "relatorio.pdf" }, version));
}

TEST(CommandLine, ADisplayIsThereOnlyWhenThePlatformCanReachOne)
{
    QTemporaryDir runtimeWithSocket;
    ASSERT_TRUE(runtimeWithSocket.isValid());
    // An ordinary file named like the socket is enough, since the check goes by the name being
    // there.
    QFile socket(runtimeWithSocket.filePath(QStringLiteral("wayland-0")));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    QTemporaryDir emptyRuntime;
    struct Case {
        const char* what;
        QMap<QString, QString> env;
        bool available;
    };
    // Only the part of QT_QPA_PLATFORM before a colon names the platform. In "wayland;xcb" with
    // just DISPLAY set, wayland fails, xcb succeeds and the result is true.
    const Case cases[] = {
        { "nothing set", {}, false },
        { "X11", { { "DISPLAY", ":0" } }, true },
        { "Wayland", { { "WAYLAND_DISPLAY", "wayland-1" } }, true },
        { "Wayland's default socket", { { "XDG_RUNTIME_DIR", runtimeWithSocket.path() } }, true },
        { "a runtime folder without a socket", { { "XDG_RUNTIME_DIR", emptyRuntime.path() } }, false },
        { "xcb asked for, only Wayland there", { { "QT_QPA_PLATFORM", "xcb" }, { "WAYLAND_DISPLAY", "w" } }, false },
        { "xcb with options", { { "QT_QPA_PLATFORM", "xcb:nomitshm" }, { "DISPLAY", ":1" } }, true },
        { "wayland asked for, only X11 there", { { "QT_QPA_PLATFORM", "wayland" }, { "DISPLAY", ":0" } }, false },
        { "a list falls through to xcb", { { "QT_QPA_PLATFORM", "wayland;xcb" }, { "DISPLAY", ":0" } }, true },
        { "offscreen needs no display", { { "QT_QPA_PLATFORM", "offscreen" } }, true },
        { "vnc needs no display", { { "QT_QPA_PLATFORM", "vnc:size=800x600" } }, true },
    };
    for (const Case& c : cases) {
        // An unset variable comes back as an empty string.
        const auto env = [&c](const char* name) { return c.env.value(QString::fromLatin1(name)); };
        EXPECT_EQ(displayAvailable(env), c.available) << c.what;
    }
}
