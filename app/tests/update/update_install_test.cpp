// An install made by `cmake --install` updated to a release published on the release site:
// feed, download, verification, unpacking and the replacement script, end to end except
// for the application quitting (a stand-in process ends in its place). Once in a folder of
// its own and once in a prefix shared with other programs, whose files must stay; the latter
// is then updated again with the key its first update brought.
#include "platform/updater.h"
#include "update/update_service.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::readFile;
using pellara::test::run;
using pellara::test::SigningKey;

namespace {

// `cmake --install` of this build at `prefix`, carrying `key` as a build with
// PELLARA_UPDATE_PUBLIC_KEY set would (with `version` as its marker when given).
void installAt(const QString& prefix, const SigningKey& key, const QByteArray& version = {})
{
    const QString build = QFileInfo(test::binDir()).absolutePath();
    run(QStringLiteral("cmake"), { QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix });
    test::writeFile(prefix + QStringLiteral("/share/pellara-explorer/update-key.pem"), key.publicPem());
    if (!version.isEmpty())
        test::writeFile(prefix + QStringLiteral("/share/pellara-explorer/VERSION"), version + "\n");
    test::writeManifest(prefix);
}

// Publishes the install at `tree` as release `version` on `site`, signed with `key`.
void publish(const test::ReleaseSite& site, const QString& tree, const QString& version, const SigningKey& key)
{
    const QString name = QStringLiteral("/downloads/explorer/Pellara-Explorer-") + version + QStringLiteral(".tar.gz");
    const QString archive = site.root() + name;
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // Fast compression: the archive is large (a sanitized build) and its ratio is no matter here.
    run(QStringLiteral("tar"),
        { QStringLiteral("--use-compress-program=gzip -1"), QStringLiteral("-cf"), archive, QStringLiteral("-C"), tree,
            QStringLiteral(".") });
    key.sign(archive);
    site.publishFeed(version, site.base().toString() + name,
        QString::fromLatin1(run(QStringLiteral("sha256sum"), { archive }).left(64)));
}

// What updates left in the temporary folder `folder` (their downloads and unpacked copies).
std::string leftIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, { QStringLiteral("pellara-atualizacao-*") }, QDir::AllEntries | QDir::Hidden);
    while (it.hasNext())
        out << it.next();
    return out.join(QStringLiteral(", ")).toStdString();
}

// The update of the install at `target` to what `site` offers, as the app runs it: the
// feed, the download, staging with the install's own key, the replacement script.
void update(const QString& target, const test::ReleaseSite& site, const QString& opened)
{
    const Updater updater(UpdateSettings::read(target).publicKeyPem, target + QStringLiteral("/bin/Pellara_Explorer"));
    ASSERT_EQ(updater.bundlePath(), QDir(target).canonicalPath());
    UpdateService service(site.base());
    const auto release = test::await(test::futureOf(service.latest()));
    ASSERT_TRUE(release);
    ASSERT_TRUE(isNewer(release->version, *updater.appVersion()));
    const DownloadedRelease file = test::await(service.download(*release, {}));
    const StagedRelease staged = Updater::stageNow(file.archive, file.folder, updater.settings().publicKeyPem);
    ASSERT_EQ(staged.version, release->version);
    Updater::prepareReplacement(staged.path, target, staged.version);

    // The old process (a stand-in) ends; the script swaps the files and opens the new one.
    QProcess old;
    old.start(QStringLiteral("sleep"), { QStringLiteral("600") });
    ASSERT_TRUE(old.waitForStarted());
    QFile::remove(opened);
    const QString opener = opened + QStringLiteral("-opener");
    test::writeFile(opener,
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + ".tmp' && mv '" + opened.toUtf8() + ".tmp' '"
            + opened.toUtf8() + "'\n",
        0755);
    QProcess script;
    script.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), Updater::replacementScript(), QStringLiteral("atualizar"),
            QString::number(old.processId()), staged.path, target, opener });
    ASSERT_TRUE(script.waitForStarted());
    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 0);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return QFileInfo::exists(opened); }, 10000));
    EXPECT_EQ(readFile(opened), (target + QStringLiteral("/bin/Pellara_Explorer")).toUtf8());
}

} // namespace

TEST(UpdateInstall, AnInstallIsUpdatedAndWhatIsNotItsOwnStays)
{
    const struct {
        const char* name;
        QString target;
        QStringList others;
        bool again;
    } layouts[] = {
        { "own folder", QStringLiteral("apps/Pellara Explorer"),
            { QStringLiteral("apps/outro/arquivo"), QStringLiteral(".local/share/Pellara Explorer/servers.json") },
            false },
        { "shared prefix", QStringLiteral(".local"),
            { QStringLiteral(".local/bin/outro-programa"), QStringLiteral(".local/lib/libOutro.so"),
                QStringLiteral(".local/share/Pellara Explorer/servers.json"),
                QStringLiteral(".local/share/applications/outro.desktop") },
            true },
    };
    for (const auto& layout : layouts) {
        QTemporaryDir home;
        // The downloads' temporary folder, which must be empty after each update.
        const QString tmp = home.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));

        SigningKey key;
        const QString target = home.filePath(layout.target);
        installAt(target, key);
        for (const QString& other : layout.others)
            test::writeFile(home.filePath(other), "canário");
        const QString exe = target + QStringLiteral("/bin/Pellara_Explorer");

        test::ReleaseSite site;
        const QString next = home.filePath(QStringLiteral("proxima"));
        installAt(next, key, "99.0.0");
        test::writeFile(next + QStringLiteral("/share/pellara-explorer/novidade"), "nova");
        test::writeManifest(next);
        publish(site, next, QStringLiteral("99.0.0"), key);
        QDir(next).removeRecursively();

        const QString opened = home.filePath(QStringLiteral("aberto"));
        ASSERT_NO_FATAL_FAILURE(update(target, site, opened)) << layout.name;
        EXPECT_EQ(readFile(target + QStringLiteral("/share/pellara-explorer/VERSION")), QByteArray("99.0.0\n"))
            << layout.name;
        EXPECT_EQ(readFile(target + QStringLiteral("/share/pellara-explorer/novidade")), QByteArray("nova"))
            << layout.name;
        EXPECT_TRUE(QFileInfo(exe).isExecutable()) << layout.name;
        for (const QString& other : layout.others)
            EXPECT_EQ(readFile(home.filePath(other)), QByteArray("canário")) << layout.name << ": " << test::str(other);
        EXPECT_EQ(leftIn(tmp), "") << layout.name;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".anterior"))) << layout.name;

        // The updated install takes the next release signed with the same key (once is
        // enough: the key does not depend on the layout).
        if (!layout.again) {
            qputenv("TMPDIR", oldTmp);
            continue;
        }
        const QString later = home.filePath(QStringLiteral("depois"));
        installAt(later, key, "100.0.0");
        publish(site, later, QStringLiteral("100.0.0"), key);
        ASSERT_NO_FATAL_FAILURE(update(target, site, opened)) << layout.name;
        EXPECT_EQ(readFile(target + QStringLiteral("/share/pellara-explorer/VERSION")), QByteArray("100.0.0\n"))
            << layout.name;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/share/pellara-explorer/novidade"))) << layout.name;
        for (const QString& other : layout.others)
            EXPECT_EQ(readFile(home.filePath(other)), QByteArray("canário")) << layout.name << ": " << test::str(other);
        EXPECT_EQ(leftIn(tmp), "") << layout.name;

        qputenv("TMPDIR", oldTmp);
    }
}
