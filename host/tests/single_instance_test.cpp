// Two real processes: the second launch hands its paths to the first and exits.
#include "linux/single_instance.h"
#include "test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readLine(QProcess& process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return {};
    }
    return process.readLine().trimmed();
}

} // namespace

TEST(HostSingleInstance, ALaterLaunchHandsItsPathsToTheRunningOne)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    QProcess first;
    first.start(QStringLiteral(INSTANCE_PROBE), { name });
    ASSERT_EQ(readLine(first), "listening");

    QProcess second;
    second.setWorkingDirectory(dir.path());
    second.start(QStringLiteral(INSTANCE_PROBE),
        { name, QStringLiteral("relativo.pdf"), QStringLiteral("/abs/pasta"),
            QStringLiteral("file:///com%20espa%C3%A7o") });
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "handed");
    EXPECT_EQ(readLine(first), "got 3");
    EXPECT_EQ(readLine(first), (dir.path() + "/relativo.pdf").toUtf8());
    EXPECT_EQ(readLine(first), "/abs/pasta");
    EXPECT_EQ(readLine(first), "/com espaço");

    // The same path twice is handed over twice; a launch with no paths only asks to be shown.
    QProcess third;
    third.start(QStringLiteral(INSTANCE_PROBE), { name, QStringLiteral("/x"), QStringLiteral("/x") });
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(readLine(first), "got 2");
    EXPECT_EQ(readLine(first), "/x");
    EXPECT_EQ(readLine(first), "/x");
    QProcess fourth;
    fourth.start(QStringLiteral(INSTANCE_PROBE), { name });
    ASSERT_TRUE(fourth.waitForFinished(10000));
    EXPECT_EQ(readLine(first), "got 0");

    first.kill();
    first.waitForFinished();
}

TEST(HostSingleInstance, WithNobodyListeningTheLaunchBecomesTheInstance)
{
    QTemporaryDir dir;
    host::SingleInstance instance(dir.filePath(QStringLiteral("instance")));
    EXPECT_FALSE(instance.handOff({ QStringLiteral("/a") }, 500));
    EXPECT_TRUE(instance.listen());
}

TEST(HostSingleInstance, PathsFromArguments)
{
    EXPECT_EQ(host::pathsFromArguments({ "-x", "a/../b", "/c/", "file:///d", "http://e/f", "" }, "/w"),
        (QStringList { "/w/b", "/c", "/d" }));
}
