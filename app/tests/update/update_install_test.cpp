// An install made by `cmake --install` updated to a release published on the release site:
// feed, download, verification, unpacking and the replacement script, end to end except
// for the application quitting (a stand-in process ends in its place).
#include "platform/updater.h"
#include "update/update_service.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::readFile;
using pellara::test::run;

TEST(UpdateInstall, AnInstalledFolderIsReplacedByThePublishedRelease)
{
    const QString build = QFileInfo(test::binDir()).absolutePath();
    QTemporaryDir work;
    const QString installed = work.filePath(QStringLiteral("Pellara Explorer"));
    run(QStringLiteral("cmake"), { QStringLiteral("--install"), build, QStringLiteral("--prefix"), installed });
    const QString exe = installed + QStringLiteral("/bin/Pellara_Explorer");

    const test::SigningKey key;
    const QByteArray publicKey = key.publicPem();
    const Updater updater(publicKey, exe);
    ASSERT_EQ(updater.bundlePath(), QDir(installed).canonicalPath());
    const QString current = *updater.appVersion();

    // The next release: the same install with its own marker and one more file.
    const QString next = work.filePath(QStringLiteral("proxima"));
    run(QStringLiteral("cmake"), { QStringLiteral("--install"), build, QStringLiteral("--prefix"), next });
    test::writeFile(next + QStringLiteral("/share/pellara-explorer/VERSION"), "99.0.0\n");
    test::writeFile(next + QStringLiteral("/share/pellara-explorer/novidade"), "nova");
    test::ReleaseSite site;
    const QString archive = site.root() + QStringLiteral("/downloads/explorer/Pellara-Explorer-99.0.0.tar.gz");
    QDir().mkpath(QFileInfo(archive).absolutePath());
    run(QStringLiteral("tar"), { QStringLiteral("-czf"), archive, QStringLiteral("-C"), next, QStringLiteral(".") });
    key.sign(archive);
    const QString sha = QString::fromLatin1(run(QStringLiteral("sha256sum"), { archive }).left(64));
    site.publishFeed(QStringLiteral("99.0.0"),
        site.base().toString() + QStringLiteral("/downloads/explorer/Pellara-Explorer-99.0.0.tar.gz"), sha);

    UpdateService service(site.base());
    const auto release = test::await(test::futureOf(service.latest()));
    ASSERT_TRUE(release);
    ASSERT_TRUE(isNewer(release->version, current));
    const DownloadedRelease file = test::await(service.download(*release, {}));
    const StagedRelease staged = Updater::stageNow(file.archive, file.folder, publicKey);

    // The old process (a stand-in) ends; the script swaps the folders and opens the new one.
    QProcess old;
    old.start(QStringLiteral("sleep"), { QStringLiteral("600") });
    ASSERT_TRUE(old.waitForStarted());
    const QString opened = work.filePath(QStringLiteral("aberto"));
    const QString opener = work.filePath(QStringLiteral("opener"));
    test::writeFile(opener,
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + ".tmp' && mv '" + opened.toUtf8() + ".tmp' '"
            + opened.toUtf8() + "'\n",
        0755);
    QProcess script;
    script.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), Updater::replacementScript(), QStringLiteral("atualizar"),
            QString::number(old.processId()), staged.path, installed, opener });
    ASSERT_TRUE(script.waitForStarted());
    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 0);

    EXPECT_EQ(readFile(installed + QStringLiteral("/share/pellara-explorer/VERSION")), QByteArray("99.0.0\n"));
    EXPECT_EQ(readFile(installed + QStringLiteral("/share/pellara-explorer/novidade")), QByteArray("nova"));
    EXPECT_EQ(updater.bundlePath(), QDir(installed).canonicalPath());
    EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral(".anterior")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(opened); }, 10000));
    EXPECT_EQ(readFile(opened), exe.toUtf8());
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    QDir(file.folder).removeRecursively();
}
