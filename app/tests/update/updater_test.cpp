/*
 * Runs the updater against real archives and install folders built in a temporary directory.
 * Install trees are made, sometimes edited, packed with tar or Python and signed; the updater then
 * unpacks them under the download folder, and its refusals arrive as AppError messages that are
 * compared with the expected text. Order matters when a release is built: a test that wants a
 * consistent manifest rewrites it after editing, and signing comes last because it covers the
 * finished archive. Other tests work mainly on folders, for install detection, replacement checks,
 * settings and the cleanup of earlier update folders.
 */
#include "platform/updater.h"

#include "release_site_fixture.h"
#include "test_support.h"
#include "unprivileged.h"

#include "core/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace pellara;
using pellara::test::makeInstallTree;
using pellara::test::readFile;
using pellara::test::run;
using pellara::test::SigningKey;
using pellara::test::writeFile;

namespace {

// Compared in full, so rewording a message in the updater breaks these tests. Signature, content
// and key refusals have separate texts, which lets a test prove which check stopped a release, not
// merely that something did.
const QString signatureText = QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer");
const QString contentText = QStringLiteral("o pacote não traz o Pellara Explorer");
// The cases that expect this text sign the archive correctly and alter only the packed key, so the
// signature check has to pass first.
const QString keyText
    = QStringLiteral("o pacote não traz a chave que o assinou (share/pellara-explorer/update-key.pem), e "
                     "sem ela a versão nova recusaria as próximas atualizações");

// GoogleTest builds a new fixture object for each test, so keys, trees and archives are not shared
// between tests, and QTemporaryDir deletes the folder when the fixture goes.
struct UpdaterFixture : ::testing::Test {
    SigningKey keys;
    QTemporaryDir work;
    // Initialised from work, so it must stay declared after it: members are built in declaration
    // order. This is only a path; the archive builders create the folder with mkpath.
    QString download = work.filePath(QStringLiteral("download"));

    // The release `version`, signed; `change` edits its tree before it is packed.
    QString archiveOf(const QByteArray& version, const std::function<void(const QString&)>& change = {})
    {
        const QString tree = work.filePath(QStringLiteral("tree-") + QString::fromLatin1(version));
        // Some tests call this several times with one version and a different edit each time.
        // Without the removal, a file added for one case, such as lib/extra.so, could still be in
        // the tree of the next.
        QDir(tree).removeRecursively();
        makeInstallTree(tree, version, keys.publicPem());
        // The edit runs after the manifest has been written. A change that adds or removes a file
        // therefore leaves the manifest out of step unless it calls writeManifest itself, and some
        // cases want exactly that mismatch.
        if (change)
            change(tree);
        QDir().mkpath(download);
        const QString archive = download + QStringLiteral("/Pellara-Explorer-") + QString::fromLatin1(version)
            + QStringLiteral(".tar.gz");
        // Packing "." from inside the tree gives member names such as ./bin/Pellara_Explorer with
        // no enclosing folder, so the root of the archive is the install prefix.
        run(QStringLiteral("tar"),
            { QStringLiteral("-czf"), archive, QStringLiteral("-C"), tree, QStringLiteral(".") });
        // Must follow tar, since the signature covers the archive's bytes. It lies beside the
        // archive, under the same name plus .sig.
        keys.sign(archive);
        return archive;
    }
    // An archive written by Python's tarfile from a small script (for members tar would not
    // make): the install's files, its key and a manifest of every file and link added.
    QString hostileArchive(const QString& members)
    {
        QDir().mkpath(download);
        const QString archive = download + QStringLiteral("/hostil.tar.gz");
        // TarInfo lets a member carry a name, type and link target that need not exist on disk.
        // The list starts with the manifest's own path, gathers each added member that is not a
        // folder, and is written last, sorted, one path per line. The odd member is thus listed
        // too, and a refusal cannot be put down to a manifest that omits it. The text in members
        // is pasted in as top-level Python lines.
        const QString program
            = QStringLiteral("import io, sys, tarfile\n"
                             "t = tarfile.open(sys.argv[1], 'w:gz')\n"
                             "listed = ['share/pellara-explorer/manifest']\n"
                             "def add(name, data=b'x', kind=tarfile.REGTYPE, link=''):\n"
                             "    i = tarfile.TarInfo(name); i.type = kind; i.linkname = link; i.size = len(data) if "
                             "kind == tarfile.REGTYPE else 0\n"
                             "    t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)\n"
                             "    if kind != tarfile.DIRTYPE: listed.append(name)\n"
                             "for n in ['bin/Pellara_Explorer', 'bin/pellara_explorer_engine', 'lib/libApp.so', "
                             "'share/pellara-explorer/VERSION']: add(n)\n"
                             "add('share/pellara-explorer/update-key.pem', sys.argv[2].encode())\n")
            + members
            + QStringLiteral("\nm = ''.join(n + '\\n' for n in sorted(listed)).encode()\n"
                             "i = tarfile.TarInfo('share/pellara-explorer/manifest'); i.size = len(m)\n"
                             "t.addfile(i, io.BytesIO(m))\n"
                             "t.close()\n");
        // After -c, Python hands the remaining arguments over as sys.argv[1] and sys.argv[2], here
        // the archive path and the key, so neither has to be quoted inside the script.
        run(QStringLiteral("python3"),
            { QStringLiteral("-c"), program, archive, QString::fromLatin1(keys.publicPem()) });
        keys.sign(archive);
        return archive;
    }
    // Turns the outcome into a string: empty when the release was accepted, the message when it
    // was refused. Exceptions of other types are not caught here and fail the test. The key is a
    // parameter so that a test can offer one that did not sign the archive.
    QString stageError(const QString& archive, const QByteArray& key)
    {
        try {
            Updater::stageNow(archive, download, key);
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }
    // Staging unpacks into this fixed folder name, as the path checked in the first test shows.
    // Looking for it after a refusal proves that no rejected release was left there.
    bool nothingUnpacked() const { return !QFileInfo::exists(download + QStringLiteral("/Pellara Explorer")); }
};

// Counterpart of stageError for asynchronous calls: it relies on await letting the exception held
// by the future come out. The result value is dropped, so an empty string means success whatever T
// is.
template <typename T> QString errorOf(QFuture<T> future)
{
    try {
        test::await(future);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(UpdaterFixture, StagesASignedRelease)
{
    const QString archive = archiveOf("2.0.0");
    // The second argument is the path of the running executable. Staging depends only on the key,
    // so it can stay empty here.
    Updater updater(keys.publicPem(), {});
    const StagedRelease staged = test::await(updater.stage(archive, download));
    EXPECT_EQ(staged.path, download + QStringLiteral("/Pellara Explorer"));
    EXPECT_EQ(staged.version, QStringLiteral("2.0.0"));
    EXPECT_EQ(readFile(staged.path + QStringLiteral("/lib/libApp.so")), QByteArray("app 2.0.0"));
    EXPECT_TRUE(QFileInfo(staged.path + QStringLiteral("/bin/Pellara_Explorer")).isExecutable());
    // The digest has to be reproducible from the folder alone and to depend on file contents: the
    // overwrite below adds and removes no path, yet the digest must change.
    EXPECT_EQ(Updater::treeDigest(staged.path), staged.treeDigest);
    writeFile(staged.path + QStringLiteral("/lib/libApp.so"), "trocado");
    EXPECT_NE(Updater::treeDigest(staged.path), staged.treeDigest);
}

// One archive serves for all the cases. The signature file is altered first and the archive last,
// because the damage to the archive is not undone.
TEST_F(UpdaterFixture, RefusesBadSignatures)
{
    const QString archive = archiveOf("2.0.0");
    const QByteArray good = readFile(archive + QStringLiteral(".sig"));
    SigningKey other;

    EXPECT_EQ(stageError(archive, other.publicPem()), signatureText); // another key
    EXPECT_EQ(stageError(archive, {}), signatureText); // a build without a key

    writeFile(archive + QStringLiteral(".sig"), good.left(32));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // truncated
    // The valid signature is still there as a prefix, so a reader that stopped at the expected
    // length would accept this file.
    writeFile(archive + QStringLiteral(".sig"), good + QByteArray(4096, 'x'));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // far too long
    QFile::remove(archive + QStringLiteral(".sig"));
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // missing

    // With the good signature back in place, only the changed bit can explain the next refusal.
    writeFile(archive + QStringLiteral(".sig"), good);
    QByteArray bytes = readFile(archive);
    // Flips the lowest bit of the middle byte, so 0x41 would become 0x40. The size stays the same,
    // and only a check of the contents can notice.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    writeFile(archive, bytes);
    EXPECT_EQ(stageError(archive, keys.publicPem()), signatureText); // tampered archive
    EXPECT_TRUE(nothingUnpacked());
}

// These archives are signed with the very key they are checked against, so the signature passes
// and the refusal must come from looking at the members.
TEST_F(UpdaterFixture, RefusesHostileMembersAndIncompleteReleases)
{
    // mid(1) drops the leading slash because the pattern below already has one: /tmp/x/fora gives
    // the member /tmp/x/fora/abs.
    const QString outside = work.filePath(QStringLiteral("fora"));
    // Both lib/../../fora and a link in lib to ../../fora climb one level too far: the first step
    // up reaches the release root, the second leaves it. The hard link is refused although its
    // target lies inside the release.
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
    // Holds one program file, with neither manifest nor key. The expected text is the content one,
    // so an incomplete release is reported as such before its missing key is.
    const QString tree = work.filePath(QStringLiteral("parcial"));
    writeFile(tree + QStringLiteral("/bin/Pellara_Explorer"), "host");
    const QString partial = download + QStringLiteral("/parcial.tar.gz");
    run(QStringLiteral("tar"), { QStringLiteral("-czf"), partial, QStringLiteral("-C"), tree, QStringLiteral(".") });
    keys.sign(partial);
    EXPECT_EQ(stageError(partial, keys.publicPem()), contentText);
    EXPECT_TRUE(nothingUnpacked());
}

// Signature and packed key are right in these cases, which leaves the manifest as the only cause.
// The match is tested in both directions: files on disk that are not listed, and listed files that
// are not on disk.
TEST_F(UpdaterFixture, AReleaseHoldsExactlyTheFilesOfItsManifest)
{
    const QString manifest = QStringLiteral("/share/pellara-explorer/manifest");
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        { "a file it does not list", [](const QString& t) { writeFile(t + QStringLiteral("/lib/extra.so"), "x"); } },
        { "a file it lists missing", [](const QString& t) { QFile::remove(t + QStringLiteral("/lib/libApp.so")); } },
        { "no manifest", [&](const QString& t) { QFile::remove(t + manifest); } },
        { "a path out of the prefix",
            [&](const QString& t) { writeFile(t + manifest, readFile(t + manifest) + "../fora\n"); } },
        { "a name the swap uses",
            [&](const QString& t) {
                // Rewriting the manifest makes it agree with the files again, so the refusal can
                // only come from the .novo ending.
                writeFile(t + QStringLiteral("/lib/libApp.so.novo"), "x");
                test::writeManifest(t);
            } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stageError(archiveOf("2.0.0", c.change), keys.publicPem()), contentText) << c.what;
        EXPECT_TRUE(nothingUnpacked()) << c.what;
    }
}

// The manifest holds paths, not contents. Overwriting the key file therefore leaves the manifest
// valid, while deleting the key calls for a new one.
TEST_F(UpdaterFixture, AReleaseCarriesTheKeyThatSignedIt)
{
    const QString key = QStringLiteral("/share/pellara-explorer/update-key.pem");
    SigningKey other;
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        { "no key",
            [&](const QString& t) {
                // Without the new manifest, the key would be a listed file that is missing, and
                // the refusal would carry the content text instead.
                QFile::remove(t + key);
                test::writeManifest(t);
            } },
        { "another key", [&](const QString& t) { writeFile(t + key, other.publicPem()); } },
        { "no key in the file", [&](const QString& t) { writeFile(t + key, "não é uma chave"); } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stageError(archiveOf("2.0.0", c.change), keys.publicPem()), keyText) << c.what;
        EXPECT_TRUE(nothingUnpacked()) << c.what;
    }
}

TEST_F(UpdaterFixture, FindsTheInstallFolderFromTheExecutable)
{
    const QString install = work.filePath(QStringLiteral("instalado"));
    makeInstallTree(install, "1.0.0", keys.publicPem());
    const auto found = Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).bundlePath();
    ASSERT_TRUE(found);
    // Compared in canonical form because the temporary directory may itself be reached through a
    // symbolic link.
    EXPECT_EQ(*found, QDir(install).canonicalPath());
    EXPECT_EQ(Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).appVersion(),
        QStringLiteral("1.0.0"));
    // A VERSION file holding nothing but a line break counts as no version.
    writeFile(install + QStringLiteral("/share/pellara-explorer/VERSION"), "\n");
    EXPECT_FALSE(Updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer")).appVersion());

    // Without VERSION the folder no longer counts as an install at all: the path is gone as well
    // as the version. The archive offered to install below is signed and newer, so the missing
    // install folder is what refuses it.
    QFile::remove(install + QStringLiteral("/share/pellara-explorer/VERSION"));
    const Updater notInstalled(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer"));
    EXPECT_FALSE(notInstalled.bundlePath());
    EXPECT_FALSE(notInstalled.appVersion());
    EXPECT_EQ(errorOf(notInstalled.install(archiveOf("2.0.0"), QStringLiteral("2.0.0"))),
        QStringLiteral("o app não está rodando de uma pasta de instalação"));
}

// The same tree is queried before and after the packaged-by file is written, so that file alone
// accounts for the change. A packaged install then reports no path and no version, and install
// refuses with the same text as when the app runs from elsewhere.
TEST_F(UpdaterFixture, AnInstallThatASystemPackageOwnsIsNotReplaced)
{
    const QString install = work.filePath(QStringLiteral("pacote"));
    makeInstallTree(install, "1.0.0", keys.publicPem());
    const QString exe = install + QStringLiteral("/bin/Pellara_Explorer");
    EXPECT_FALSE(Updater(keys.publicPem(), exe).packageManaged());
    writeFile(install + QStringLiteral("/share/pellara-explorer/packaged-by"), "deb\n");
    // Built after the marker is written, so the test does not depend on whether the file is read
    // on construction or on each call.
    const Updater packaged(keys.publicPem(), exe);
    EXPECT_TRUE(packaged.packageManaged());
    EXPECT_FALSE(packaged.bundlePath());
    EXPECT_FALSE(packaged.appVersion());
    EXPECT_EQ(errorOf(packaged.install(archiveOf("2.0.0"), QStringLiteral("2.0.0"))),
        QStringLiteral("o app não está rodando de uma pasta de instalação"));
    // An executable outside a bin/ folder belongs to no package.
    EXPECT_FALSE(Updater(keys.publicPem(), install + QStringLiteral("/share/pellara-explorer/VERSION")).packageManaged());
}

TEST_F(UpdaterFixture, InstallsOnlyTheOfferedVersionAndOnlyWhenNewer)
{
    const QString install = work.filePath(QStringLiteral("instalado"));
    makeInstallTree(install, "1.0.0", keys.publicPem());
    const Updater updater(keys.publicPem(), install + QStringLiteral("/bin/Pellara_Explorer"));
    // 1.5.0 is newer than the installed 1.0.0, so only its mismatch with the offered 2.0.0 can
    // refuse it. In the other two cases packed and offered versions agree and the comparison with
    // the install decides: 0.9.0 is older, and an equal 1.0.0 does not count as newer.
    const struct {
        QByteArray packed;
        QString offered;
        QString error;
    } cases[] = {
        // An older signed release offered under a new version number.
        { "1.5.0", QStringLiteral("2.0.0"),
            QStringLiteral("o pacote baixado é da versão 1.5.0, não da 2.0.0 oferecida") },
        { "1.0.0", QStringLiteral("1.0.0"),
            QStringLiteral("o pacote baixado é da versão 1.0.0, que não é mais nova que a 1.0.0 instalada") },
        { "0.9.0", QStringLiteral("0.9.0"),
            QStringLiteral("o pacote baixado é da versão 0.9.0, que não é mais nova que a 1.0.0 instalada") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(updater.install(archiveOf(c.packed), c.offered)), c.error) << c.packed.toStdString();
        // The tree builder writes the version into this file, so the old text shows that the
        // refused release did not replace it.
        EXPECT_EQ(readFile(install + QStringLiteral("/lib/libApp.so")), QByteArray("app 1.0.0"));
    }
}

// One obstacle at a time is set up in the target and cleared before the next, so each message has
// a single cause. The last call meets none and must succeed.
TEST_F(UpdaterFixture, RefusesAReplacementThatWouldTouchWhatIsNotTheInstalls)
{
    const QString target = work.filePath(QStringLiteral("prefixo"));
    const QString fresh = download + QStringLiteral("/Pellara Explorer");
    // Placed by hand where staging would unpack it; prepareReplacement takes a folder, so no
    // archive or signature is needed.
    makeInstallTree(fresh, "2.0.0", keys.publicPem());
    writeFile(fresh + QStringLiteral("/share/applications/pellara.desktop"), "[Desktop Entry]");
    // The desktop file belongs to the release only once the manifest lists it, and the conflicts
    // below are all about that path.
    test::writeManifest(fresh);
    auto refusal = [&] {
        try {
            Updater::prepareReplacement(fresh, target, QStringLiteral("2.0.0"));
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    };

    // An install without its manifest: nothing tells its files from the others.
    makeInstallTree(target, "1.0.0", keys.publicPem());
    QFile::remove(target + QStringLiteral("/share/pellara-explorer/manifest"));
    // The target appears twice in the text, and one arg call fills both places, since QString::arg
    // replaces every occurrence of the lowest-numbered marker.
    EXPECT_EQ(refusal(),
        QStringLiteral(
            "a lista dos arquivos instalados (share/pellara-explorer/manifest) falta ou não pode ser lida, e "
            "sem ela eu não sei trocar só os arquivos do Pellara Explorer em %1; para atualizar, extraia o "
            "pacote da versão nova por cima: tar -xzf Pellara-Explorer-2.0.0.tar.gz -C '%1'")
            .arg(target));

    // A file of the new release where another program's file already is.
    test::writeManifest(target);
    // Written after the target's manifest, so it is on disk but not listed, which is what marks it
    // as belonging to someone else. With the two steps swapped it would count as the install's own
    // file.
    writeFile(target + QStringLiteral("/share/applications/pellara.desktop"), "de outro programa");
    EXPECT_EQ(refusal(),
        QStringLiteral("a versão nova traz share/applications/pellara.desktop, que já existe em %1 sem ser do Pellara "
                       "Explorer; tire esse item de lá e tente de novo")
            .arg(target));
    EXPECT_EQ(
        readFile(target + QStringLiteral("/share/applications/pellara.desktop")), QByteArray("de outro programa"));

    // A file in the way of a folder it needs.
    QFile::remove(target + QStringLiteral("/share/applications/pellara.desktop"));
    QDir(target + QStringLiteral("/share/applications")).removeRecursively();
    writeFile(target + QStringLiteral("/share/applications"), "um arquivo");
    EXPECT_TRUE(refusal().startsWith(QStringLiteral("a versão nova traz share/applications/pellara.desktop, mas em")));

    QFile::remove(target + QStringLiteral("/share/applications"));
    EXPECT_EQ(refusal(), QString());
    // A successful preparation leaves a copy of the installed manifest in the download folder, so
    // the old file list stays readable even after the install's own copy changes.
    EXPECT_EQ(readFile(download + QStringLiteral("/manifesto-anterior")),
        readFile(target + QStringLiteral("/share/pellara-explorer/manifest")));
}

TEST_F(UpdaterFixture, RefusesAReplacementItMayNotWrite)
{
    // Permission bits do not hold back root, so the refusal below could not happen there. When the
    // helper returns true, this process has nothing more to check.
    if (test::rerunUnprivileged())
        return;
    const QString target = work.filePath(QStringLiteral("prefixo"));
    const QString fresh = download + QStringLiteral("/Pellara Explorer");
    makeInstallTree(fresh, "2.0.0", keys.publicPem());
    makeInstallTree(target, "1.0.0", keys.publicPem());
    // Replacing a file by renaming needs write permission on its folder, not on the file. Read and
    // execute stay on, so lib can still be listed and entered and only writing fails.
    QFile::setPermissions(target + QStringLiteral("/lib"), QFile::ReadOwner | QFile::ExeOwner);
    try {
        Updater::prepareReplacement(fresh, target, QStringLiteral("2.0.0"));
        // Without this line, a call that returned normally would let the test pass with nothing
        // checked.
        ADD_FAILURE() << "not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("não tenho permissão para trocar os arquivos do Pellara Explorer em %1; para atualizar, "
                           "extraia o pacote da versão nova como quem o instalou: sudo tar -xzf "
                           "Pellara-Explorer-2.0.0.tar.gz -C '%1'")
                .arg(target));
    }
    // Has to be restored before the fixture goes, because files cannot be deleted from a folder
    // that is not writable and the temporary directory would be left behind.
    QFile::setPermissions(target + QStringLiteral("/lib"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The settings come from files in the install's share folder, not from the key given to the
// constructor: the first checks pass a key and still expect an empty one.
TEST_F(UpdaterFixture, ReadsTheUpdateSettingsOfTheInstallFolder)
{
    const QString install = work.filePath(QStringLiteral("instalado"));
    makeInstallTree(install, "1.0.0", {});
    const QString exe = install + QStringLiteral("/bin/Pellara_Explorer");
    const QString share = install + QStringLiteral("/share/pellara-explorer/");
    EXPECT_TRUE(Updater(keys.publicPem(), exe).settings().releasesUrl.isEmpty());
    EXPECT_TRUE(Updater(keys.publicPem(), exe).settings().publicKeyPem.isEmpty());

    // The spaces and the line break are there to be trimmed; the key is expected back trimmed as
    // well.
    writeFile(share + QStringLiteral("release-site"), " https://versoes.example/base \n");
    writeFile(share + QStringLiteral("update-key.pem"), keys.publicPem());
    // The constructor now gets an empty key, so the one in the settings can only have come from
    // the file.
    UpdateSettings settings = Updater({}, exe).settings();
    EXPECT_EQ(settings.releasesUrl, QUrl(QStringLiteral("https://versoes.example/base")));
    EXPECT_EQ(settings.publicKeyPem, keys.publicPem().trimmed());
    EXPECT_FALSE(settings.siteRoots);

    const QString cert = work.filePath(QStringLiteral("ca.pem"));
    // Makes a self-signed certificate valid for one day. -nodes leaves its key without a
    // passphrase, so no prompt can stall the run.
    run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=versoes"),
            QStringLiteral("-keyout"), work.filePath(QStringLiteral("ca-key.pem")), QStringLiteral("-out"), cert });
    QFile::copy(cert, share + QStringLiteral("release-site-ca.pem"));
    settings = UpdateSettings::read(install);
    // An assertion, not an expectation, because the next line dereferences the optional and must
    // not run when it is empty.
    ASSERT_TRUE(settings.siteRoots);
    EXPECT_EQ(*settings.siteRoots, QSslCertificate::fromPath(cert));
    EXPECT_FALSE(settings.releasesUrl.isEmpty());

    // Roots that cannot be read leave no site rather than the system's roots.
    writeFile(share + QStringLiteral("release-site-ca.pem"), "não é um certificado");
    settings = UpdateSettings::read(install);
    EXPECT_TRUE(settings.releasesUrl.isEmpty());
    // An empty list differs from the absent value checked earlier: absent means the install brings
    // no roots file, empty means it brings one with nothing readable in it. Code using the
    // settings must keep the two apart.
    EXPECT_EQ(settings.siteRoots, QList<QSslCertificate> {});
}

// Two cleanups run over the same parent folder, with only the lock changing in between. The folder
// without the pellara-atualizacao- name must survive both.
TEST(UpdateLeftovers, FoldersOfEarlierUpdatesGoUnlessAScriptWorksInOne)
{
    QTemporaryDir tmp;
    const QString stale = tmp.filePath(QStringLiteral("pellara-atualizacao-velha"));
    const QString busy = tmp.filePath(QStringLiteral("pellara-atualizacao-em-uso"));
    const QString other = tmp.filePath(QStringLiteral("outra-coisa"));
    writeFile(stale + QStringLiteral("/Pellara-Explorer-2.0.0.tar.gz"), "pacote");
    writeFile(stale + QStringLiteral("/Pellara Explorer/lib/libApp.so"), "app");
    writeFile(busy + QStringLiteral("/Pellara Explorer/lib/libApp.so"), "app");
    writeFile(other + QStringLiteral("/arquivo"), "de outro");
    // The lock a replacement script holds on the folder it works in (flock(1) takes it too).
    int lock = ::open(
        QFile::encodeName(busy + QStringLiteral("/.em-uso")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    // A flock belongs to the open file description, so a second open of the same file conflicts
    // with it even within one process. That lets this test play both the working script and the
    // cleanup.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    Updater::clearLeftoversIn(tmp.path());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(busy + QStringLiteral("/Pellara Explorer/lib/libApp.so")));
    EXPECT_EQ(readFile(other + QStringLiteral("/arquivo")), QByteArray("de outro"));

    ::close(lock);
    // Closing the descriptor released the lock, but the .em-uso file is still there. The folder
    // must go now, which shows that the held lock protects it, not the presence of the file.
    Updater::clearLeftoversIn(tmp.path());
    EXPECT_FALSE(QFileInfo::exists(busy));
    EXPECT_TRUE(QFileInfo::exists(other));
}
