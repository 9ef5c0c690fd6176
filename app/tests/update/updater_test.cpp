#include "platform/updater.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include "core/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::readFile;
using pellara::test::run;
using pellara::test::SigningKey;
using pellara::test::writeFile;

namespace {

const QString signatureText = QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer");
const QString contentText = QStringLiteral("o pacote não traz o Pellara Explorer");

// An install folder's content with `version` in its files.
void makeTree(const QString& root, const QByteArray& version)
{
    writeFile(root + QStringLiteral("/bin/Pellara_Explorer"), "host " + version, 0755);
    writeFile(root + QStringLiteral("/bin/pellara_explorer_engine"), "engine " + version, 0755);
    writeFile(root + QStringLiteral("/lib/libApp.so"), "app " + version);
    writeFile(root + QStringLiteral("/share/pellara-explorer/VERSION"), version + "\n");
}

struct UpdaterFixture : ::testing::Test {
    SigningKey keys;
    QTemporaryDir work;
    QString download = work.filePath(QStringLiteral("download"));

    QString archiveOf(const QByteArray& version)
    {
        const QString tree = work.filePath(QStringLiteral("tree-") + QString::fromLatin1(version));
        makeTree(tree, version);
        QDir().mkpath(download);
        const QString archive = download + QStringLiteral("/Pellara-Explorer-") + QString::fromLatin1(version)
            + QStringLiteral(".tar.gz");
        run(QStringLiteral("tar"),
            { QStringLiteral("-czf"), archive, QStringLiteral("-C"), tree, QStringLiteral(".") });
        keys.sign(archive);
        return archive;
    }
    // An archive written by Python's tarfile from a small script (for members tar would not make).
    QString hostileArchive(const QString& members)
    {
        QDir().mkpath(download);
        const QString archive = download + QStringLiteral("/hostil.tar.gz");
        const QString program
            = QStringLiteral("import io, sys, tarfile\n"
                             "t = tarfile.open(sys.argv[1], 'w:gz')\n"
                             "def add(name, data=b'x', kind=tarfile.REGTYPE, link=''):\n"
                             "    i = tarfile.TarInfo(name); i.type = kind; i.linkname = link; i.size = len(data) if "
                             "kind == tarfile.REGTYPE else 0\n"
                             "    t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)\n"
                             "for n in ['bin/Pellara_Explorer', 'bin/pellara_explorer_engine', 'lib/libApp.so', "
                             "'share/pellara-explorer/VERSION']: add(n)\n")
            + members + QStringLiteral("\nt.close()\n");
        run(QStringLiteral("python3"), { QStringLiteral("-c"), program, archive });
        keys.sign(archive);
        return archive;
    }
    QString stageError(const QString& archive, const QByteArray& key)
    {
        try {
            Updater::stageNow(archive, download, key);
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
    bool nothingUnpacked() const { return !QFileInfo::exists(download + QStringLiteral("/Pellara Explorer")); }
};

} // namespace

TEST_F(UpdaterFixture, StagesASignedRelease)
{
    const QString archive = archiveOf("2.0.0");
    Updater updater(keys.publicPem(), {});
    const StagedRelease staged = test::await(updater.stage(archive, download));
    EXPECT_EQ(staged.path, download + QStringLiteral("/Pellara Explorer"));
    EXPECT_EQ(readFile(staged.path + QStringLiteral("/lib/libApp.so")), QByteArray("app 2.0.0"));
    EXPECT_TRUE(QFileInfo(staged.path + QStringLiteral("/bin/Pellara_Explorer")).isExecutable());
    EXPECT_EQ(Updater::treeDigest(staged.path), staged.treeDigest);
    writeFile(staged.path + QStringLiteral("/lib/libApp.so"), "trocado");
    EXPECT_NE(Updater::treeDigest(staged.path), staged.treeDigest);
}

TEST_F(UpdaterFixture, RefusesBadSignatures)
{
    const QString archive = archiveOf("2.0.0");
    const QByteArray good = readFile(archive + QStringLiteral(".sig"));
    SigningKey other;

    EXPECT_EQ(stageError(archive, other.publicPem()), signatureText); // another key
    EXPECT_EQ(stageError(archive, {}), signatureText); // a build without a key

    writeFile(archive + QStringLiteral(".sig"), good.left(32));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // truncated
    writeFile(archive + QStringLiteral(".sig"), good + QByteArray(4096, 'x'));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // far too long
    QFile::remove(archive + QStringLiteral(".sig"));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // missing

    writeFile(archive + QStringLiteral(".sig"), good);
    QByteArray bytes = readFile(archive);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    writeFile(archive, bytes);
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // tampered archive
    EXPECT_TRUE(nothingUnpacked());
}

TEST_F(UpdaterFixture, RefusesHostileMembersAndIncompleteReleases)
{
    const QString outside = work.filePath(QStringLiteral("fora"));
    const QStringList cases {
        QStringLiteral("add('/%1/abs')").arg(outside.mid(1)),
        QStringLiteral("add('../fora')"),
        QStringLiteral("add('lib/../../fora')"),
        QStringLiteral("add('lib/saida', kind=tarfile.SYMTYPE, link='/etc')"),
        QStringLiteral("add('lib/saida', kind=tarfile.SYMTYPE, link='../../fora')"),
        QStringLiteral("add('lib/duro', kind=tarfile.LNKTYPE, link='bin/Pellara_Explorer')"),
        QStringLiteral("add('lib/fila', kind=tarfile.FIFOTYPE)"),
    };
    for (const QString& members : cases) {
        const QString archive = hostileArchive(members);
        EXPECT_EQ(stageError(archive, keys.publicPem()), contentText) << members.toStdString();
        EXPECT_TRUE(nothingUnpacked()) << members.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside)) << members.toStdString();
    }
    // A link inside the release is fine.
    EXPECT_EQ(
        stageError(hostileArchive(QStringLiteral("add('lib/libApp.so.1', kind=tarfile.SYMTYPE, link='libApp.so')")),
            keys.publicPem()),
        QString());

    // An archive that lacks a part of the install.
    QDir().mkpath(download);
    const QString tree = work.filePath(QStringLiteral("parcial"));
    writeFile(tree + QStringLiteral("/bin/Pellara_Explorer"), "host");
    const QString partial = download + QStringLiteral("/parcial.tar.gz");
    run(QStringLiteral("tar"), { QStringLiteral("-czf"), partial, QStringLiteral("-C"), tree, QStringLiteral(".") });
    keys.sign(partial);
    EXPECT_EQ(stageError(partial, keys.publicPem()), contentText);
    EXPECT_TRUE(nothingUnpacked());
}

TEST_F(UpdaterFixture, FindsTheInstallFolderFromTheExecutable)
{
    const QString install = work.filePath(QStringLiteral("instalado"));
    makeTree(install, "1.0.0");
    const auto found = Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).bundlePath();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, QDir(install).canonicalPath());
    EXPECT_EQ(Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).appVersion(),
        QStringLiteral("1.0.0"));
    writeFile(install + QStringLiteral("/share/pellara-explorer/VERSION"), "\n");
    EXPECT_FALSE(Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).appVersion());

    QFile::remove(install + QStringLiteral("/share/pellara-explorer/VERSION"));
    const Updater notInstalled(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer"));
    EXPECT_FALSE(notInstalled.bundlePath());
    EXPECT_FALSE(notInstalled.appVersion());
    try {
        test::await(notInstalled.install(archiveOf("2.0.0")));
        FAIL() << "installed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("o app não está rodando de uma pasta de instalação"));
    }
}

TEST_F(UpdaterFixture, ReadsTheUpdateSettingsOfTheInstallFolder)
{
    const QString install = work.filePath(QStringLiteral("instalado"));
    makeTree(install, "1.0.0");
    const QString exe = install + QStringLiteral("/bin/Pellara_Explorer");
    const QString share = install + QStringLiteral("/share/pellara-explorer/");
    EXPECT_TRUE(Updater(keys.publicPem(), exe).settings().releasesUrl.isEmpty());
    EXPECT_TRUE(Updater(keys.publicPem(), exe).settings().publicKeyPem.isEmpty());

    writeFile(share + QStringLiteral("release-site"), " https://versoes.example/base \n");
    writeFile(share + QStringLiteral("update-key.pem"), keys.publicPem());
    UpdateSettings settings = Updater({}, exe).settings();
    EXPECT_EQ(settings.releasesUrl, QUrl(QStringLiteral("https://versoes.example/base")));
    EXPECT_EQ(settings.publicKeyPem, keys.publicPem().trimmed());
    EXPECT_FALSE(settings.siteRoots);

    const QString cert = work.filePath(QStringLiteral("ca.pem"));
    run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=versoes"),
            QStringLiteral("-keyout"), work.filePath(QStringLiteral("ca-key.pem")), QStringLiteral("-out"), cert });
    QFile::copy(cert, share + QStringLiteral("release-site-ca.pem"));
    settings = UpdateSettings::read(install);
    ASSERT_TRUE(settings.siteRoots);
    EXPECT_EQ(*settings.siteRoots, QSslCertificate::fromPath(cert));
    EXPECT_FALSE(settings.releasesUrl.isEmpty());

    // Roots that cannot be read leave no site rather than the system's roots.
    writeFile(share + QStringLiteral("release-site-ca.pem"), "não é um certificado");
    settings = UpdateSettings::read(install);
    EXPECT_TRUE(settings.releasesUrl.isEmpty());
    EXPECT_EQ(settings.siteRoots, QList<QSslCertificate> {});
}

namespace {

// The replacement script run in temporary folders, with a stand-in for the old process and a
// recording opener.
struct ScriptFixture : ::testing::Test {
    QTemporaryDir work;
    QString target = work.filePath(QStringLiteral("Pellara Explorer"));
    QString fresh = work.filePath(QStringLiteral("baixado/Pellara Explorer"));
    QString opened = work.filePath(QStringLiteral("aberto"));
    QString opener = work.filePath(QStringLiteral("opener"));
    QProcess old;
    QProcess scriptRun;

    void SetUp() override
    {
        makeTree(target, "1.0.0");
        makeTree(fresh, "2.0.0");
        writeFile(
            opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" + opened.toUtf8() + "'\n", 0755);
        old.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        ASSERT_TRUE(old.waitForStarted());
    }
    void TearDown() override
    {
        old.kill();
        old.waitForFinished();
    }
    void start(const QString& tries = QStringLiteral("120"), const QStringList& path = {})
    {
        if (!path.isEmpty()) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"),
                path.join(QLatin1Char(':')) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            scriptRun.setProcessEnvironment(env);
        }
        scriptRun.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), Updater::replacementScript(), QStringLiteral("atualizar"),
                QString::number(old.processId()), fresh, target, opener, tries });
        ASSERT_TRUE(scriptRun.waitForStarted());
    }
    int finish()
    {
        old.kill();
        old.waitForFinished();
        EXPECT_TRUE(scriptRun.waitForFinished(30000));
        return scriptRun.exitCode();
    }
    QByteArray installedHost() const { return readFile(target + QStringLiteral("/bin/Pellara_Explorer")); }
    bool leftovers() const
    {
        return QFileInfo::exists(target + QStringLiteral(".novo"))
            || QFileInfo::exists(target + QStringLiteral(".anterior"));
    }
    bool waitOpened() const
    {
        return QTest::qWaitFor([this] { return QFileInfo::exists(opened); }, 10000)
            && readFile(opened) == (target + QStringLiteral("/bin/Pellara_Explorer\n")).toUtf8();
    }
};

} // namespace

TEST_F(ScriptFixture, ReplacesTheFolderAfterTheProcessEndsAndOpensIt)
{
    start();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(installedHost(), QByteArray("host 2.0.0"));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/bin/Pellara_Explorer")).isExecutable());
    EXPECT_FALSE(leftovers());
    EXPECT_TRUE(waitOpened());
}

TEST_F(ScriptFixture, AFailedCopyKeepsTheOldFolderAndStillOpensIt)
{
    QDir(fresh).removeRecursively(); // nothing to copy
    writeFile(target + QStringLiteral(".anterior/velho"), "de uma troca antiga");
    start();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(installedHost(), QByteArray("host 1.0.0"));
    EXPECT_FALSE(leftovers());
    EXPECT_TRUE(waitOpened());
}

TEST_F(ScriptFixture, AFailedSwapRestoresThePreviousFolder)
{
    // A mv that refuses to put the new copy in place.
    const QString fakes = work.filePath(QStringLiteral("fakes"));
    writeFile(
        fakes + QStringLiteral("/mv"), "#!/bin/sh\ncase \"$2\" in *.novo) exit 1;; esac\nexec /bin/mv \"$@\"\n", 0755);
    start(QStringLiteral("120"), { fakes });
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(installedHost(), QByteArray("host 1.0.0"));
    EXPECT_FALSE(leftovers());
    EXPECT_TRUE(waitOpened());
}

TEST_F(ScriptFixture, AProcessThatNeverEndsChangesNothing)
{
    start(QStringLiteral("2"));
    EXPECT_TRUE(scriptRun.waitForFinished(30000));
    EXPECT_EQ(scriptRun.exitCode(), 1);
    EXPECT_EQ(installedHost(), QByteArray("host 1.0.0"));
    EXPECT_FALSE(leftovers());
    EXPECT_FALSE(QFileInfo::exists(opened));
}
