// Two real processes: the second launch hands its paths to the first and exits.
#include "linux/single_instance.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray readLine(QProcess& process)
{
    // One read may bring only part of a line, so this loops until a newline is there. A timeout or
    // the end of the process gives an empty array, which fails the comparison instead of hanging
    // the test.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return {};
    }
    return process.readLine().trimmed();
}

QString instanceProbe()
{
    return pellara::test::binDir() + QStringLiteral("/instance_probe");
}

} // namespace

TEST(HostSingleInstance, ALaterLaunchHandsItsPathsToTheRunningOne)
{
    QTemporaryDir dir;
    // A socket path inside the temporary folder keeps the test apart from any running instance.
    const QString name = dir.filePath(QStringLiteral("instance"));
    QProcess first;
    first.start(instanceProbe(), { name });
    // The second process may start only after this line; earlier it could find nobody listening
    // and become the instance itself.
    ASSERT_EQ(readLine(first), "listening");

    QProcess second;
    // The relative path must be resolved against the folder of the later launch, not that of the
    // running one.
    second.setWorkingDirectory(dir.path());
    second.start(instanceProbe(),
        { name, QStringLiteral("relativo.pdf"), QStringLiteral("/abs/pasta"),
            QStringLiteral("file:///com%20espa%C3%A7o") });
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "handed");
    // The probe prints the count and then one path per line, in the order given. %20 and %C3%A7
    // arrive decoded as a space and ç.
    EXPECT_EQ(readLine(first), "got 3");
    EXPECT_EQ(readLine(first), (dir.path() + "/relativo.pdf").toUtf8());
    EXPECT_EQ(readLine(first), "/abs/pasta");
    EXPECT_EQ(readLine(first), "/com espaço");

    // The same path twice is handed over twice; a launch with no paths only asks to be shown.
    QProcess third;
    third.start(instanceProbe(), { name, QStringLiteral("/x"), QStringLiteral("/x") });
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(readLine(first), "got 2");
    EXPECT_EQ(readLine(first), "/x");
    EXPECT_EQ(readLine(first), "/x");
    QProcess fourth;
    fourth.start(instanceProbe(), { name });
    ASSERT_TRUE(fourth.waitForFinished(10000));
    EXPECT_EQ(readLine(first), "got 0");

    // The first process goes on listening, so it has to be killed, and is reaped before its
    // QProcess is destroyed.
    first.kill();
    first.waitForFinished();
}

TEST(HostSingleInstance, WithNobodyListeningTheLaunchBecomesTheInstance)
{
    QTemporaryDir dir;
    host::SingleInstance instance(dir.filePath(QStringLiteral("instance")));
    // The order a launch follows: try to hand over first, and listen only when that returns false.
    EXPECT_FALSE(instance.handOff({ QStringLiteral("/a") }, 500));
    EXPECT_TRUE(instance.listen());
}

TEST(HostSingleInstance, PathsFromArguments)
{
    // Against /w, "a/../b" becomes /w/b, "/c/" loses its slash and the file URL becomes /d. The
    // option, the http URL and the empty argument are dropped.
    EXPECT_EQ(host::pathsFromArguments({ "-x", "a/../b", "/c/", "file:///d", "http://e/f", "" }, "/w"),
        (QStringList { "/w/b", "/c", "/d" }));
}

TEST(HostSingleInstance, TheNameBelongsToTheDesktopSession)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedDisplay = qgetenv("DISPLAY"),
                     savedWayland = qgetenv("WAYLAND_DISPLAY");
    // Removed so that DISPLAY alone tells the two sessions apart.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("DISPLAY", ":1");
    const QString first = host::SingleInstance::defaultName();
    qputenv("DISPLAY", ":2");
    const QString second = host::SingleInstance::defaultName();
    // A runtime folder others may enter is not trusted.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    const QString open = host::SingleInstance::defaultName();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("DISPLAY", savedDisplay);
    qputenv("WAYLAND_DISPLAY", savedWayland);
    EXPECT_EQ(first, runtime.path() + "/tech.pellara.explorer-:1");
    EXPECT_NE(first, second);
    // With mode 0701 the name falls back to one without the folder, made unique by the user id
    // instead.
    EXPECT_EQ(open, QStringLiteral("tech.pellara.explorer-%1").arg(::getuid()));
}
