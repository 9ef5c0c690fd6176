#include "update/update_service.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include "core/async.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pellara;
using pellara::test::ReleaseSite;

namespace {

// Lower-case hex, 64 digits: the form in which a Release carries the digest of its archive.
QString hexSha(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Waits for the download and turns an AppError into its text. A download that succeeds gives a
// null string, so a test expecting a message fails then too; any other exception passes through to
// the test.
QString errorOf(QFuture<DownloadedRelease> f)
{
    try {
        test::await(f);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(UpdateService, LatestReadsTheFeedFromTheSite)
{
    ReleaseSite site;
    UpdateService service(site.base());
    const QString url = site.base().toString() + QStringLiteral("/downloads/explorer/a.tar.gz");
    // The digest only has the right form and no archive is published at the URL: latest() has to
    // answer from the feed alone.
    site.publishFeed(QStringLiteral("1.5.0"), url, QString(64, QLatin1Char('b')));
    const auto release = test::await(test::futureOf(service.latest()));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, QStringLiteral("1.5.0"));
    EXPECT_EQ(release->url, url);

    // A download URL on another host is no release.
    site.publishFeed(
        QStringLiteral("1.5.0"), QStringLiteral("https://localhost:1/a.tar.gz"), QString(64, QLatin1Char('b')));
    // Version and digest are as valid as before, so the URL alone decides. The answer is an empty
    // optional, not an error: an exception would leave await and fail the test.
    EXPECT_FALSE(test::await(test::futureOf(service.latest())));
}

TEST(UpdateService, LatestFailsWithTheStatusAndRefusesPlainHttp)
{
    ReleaseSite site; // nothing published: 404
    UpdateService service(site.base());
    try {
        test::await(test::futureOf(service.latest()));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("resposta 404"));
    }
    // Same host and port, with only the scheme changed.
    QUrl plain = site.base();
    plain.setScheme(QStringLiteral("http"));
    UpdateService insecure(plain);
    EXPECT_THROW(test::await(test::futureOf(insecure.latest())), AppError);
}

TEST(UpdateService, GivenRootsAloneAreTrustedForTheSite)
{
    ReleaseSite site;
    ReleaseSite other; // the process's default TLS configuration now trusts both certificates
    site.publishFeed(QStringLiteral("1.5.0"), site.base().toString() + QStringLiteral("/downloads/explorer/a.tar.gz"),
        QString(64, QLatin1Char('b')));
    // Roots given to the constructor: the site's own certificate must be enough to reach it.
    UpdateService pinned(site.base(), QSslCertificate::fromPath(site.certificate()));
    const auto release = test::await(test::futureOf(pinned.latest()));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, QStringLiteral("1.5.0"));

    // The default configuration trusts this site as well, so the failure shows that the given
    // roots replace the default ones instead of adding to them.
    UpdateService wrong(site.base(), QSslCertificate::fromPath(other.certificate()));
    EXPECT_THROW(test::await(test::futureOf(wrong.latest())), AppError);
}

TEST(UpdateService, DownloadStreamsWithProgressIntoAPrivateFolder)
{
    ReleaseSite site;
    UpdateService service(site.base());
    const QByteArray body(300 * 1024, 'x');
    site.publish(QStringLiteral("/downloads/explorer/p.tar.gz"), body);
    site.publish(QStringLiteral("/downloads/explorer/p.tar.gz.sig"), "assinatura");
    const Release release { QStringLiteral("2.0.0"),
        site.base().toString() + QStringLiteral("/downloads/explorer/p.tar.gz"), hexSha(body), {} };
    QList<std::optional<double>> seen;
    const DownloadedRelease got
        = test::await((service.download(release, [&](std::optional<double> p) { seen.append(p); })));
    // The file is named after the version and not after the URL: p.tar.gz is saved as
    // Pellara-Explorer-2.0.0.tar.gz.
    EXPECT_TRUE(got.archive.endsWith(QStringLiteral("/Pellara-Explorer-2.0.0.tar.gz")));
    EXPECT_EQ(test::readFile(got.archive), body);
    EXPECT_EQ(test::readFile(got.signature), QByteArray("assinatura"));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(got.folder).constData(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits, so 0700 means access
    // for the owner alone and no setuid, setgid or sticky bit.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_FALSE(seen.isEmpty());
    // The site sends a length here, so each report must carry a fraction. The assertion also
    // guards the dereference of the last one below.
    for (const auto& p : seen)
        ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(*seen.last(), 1.0);
    // After a success the folder still exists and is the caller's to remove.
    QDir(got.folder).removeRecursively();
}

TEST(UpdateService, DownloadWithoutLengthReportsNoFraction)
{
    // With true the site leaves out the length, so the total is unknown while the bytes arrive.
    ReleaseSite site(true);
    UpdateService service(site.base());
    const QByteArray body(100 * 1024, 'y');
    site.publish(QStringLiteral("/d/p.tar.gz"), body);
    site.publish(QStringLiteral("/d/p.tar.gz.sig"), "s");
    const Release release { QStringLiteral("2.0.0"), site.base().toString() + QStringLiteral("/d/p.tar.gz"),
        hexSha(body), {} };
    QList<std::optional<double>> seen;
    const auto got = test::await((service.download(release, [&](std::optional<double> p) { seen.append(p); })));
    // Reports must still come, each one empty; without this check the loop would pass on an empty
    // list.
    ASSERT_FALSE(seen.isEmpty());
    for (const auto& p : seen)
        EXPECT_FALSE(p);
    QDir(got.folder).removeRecursively();
}

TEST(UpdateService, DownloadRefusesAWrongDigestAndLeavesNothing)
{
    ReleaseSite site;
    UpdateService service(site.base());
    QTemporaryDir tmpRoot;
    // Set before QDir::tempPath() is read below, which follows TMPDIR; the new folder starts
    // empty, so anything found in it came from this test.
    qputenv("TMPDIR", QFile::encodeName(tmpRoot.path()));
    // These bytes are served whole, but the release below carries the digest of another text, so
    // the refusal can only come after the archive has been fetched and hashed.
    site.publish(QStringLiteral("/d/p.tar.gz"), "conteúdo trocado");
    site.publish(QStringLiteral("/d/p.tar.gz.sig"), "s");
    const QString tmp = QDir::tempPath();
    const QStringList before = QDir(tmp).entryList({ QStringLiteral("pellara-atualizacao-*") }, QDir::Dirs);
    const Release release { QStringLiteral("2.0.0"), site.base().toString() + QStringLiteral("/d/p.tar.gz"),
        hexSha("o publicado"), {} };
    EXPECT_EQ(
        errorOf((service.download(release, {}))), QStringLiteral("O arquivo baixado não confere com o publicado."));
    EXPECT_EQ(QDir(tmp).entryList({ QStringLiteral("pellara-atualizacao-*") }, QDir::Dirs), before);
    EXPECT_TRUE(before.isEmpty());

    // Off the site or over plain HTTP: refused before anything is fetched.
    for (const QString& url :
        { QStringLiteral("https://localhost:1/p.tar.gz"), QStringLiteral("http://127.0.0.1:1/p.tar.gz") }) {
        const Release off { QStringLiteral("2.0.0"), url, hexSha("x"), {} };
        // The text is that of a refused file. A connection attempt that failed would give the
        // message about not reaching the site, so this tells the two apart.
        EXPECT_EQ(
            errorOf((service.download(off, {}))), QStringLiteral("O arquivo baixado não confere com o publicado."));
    }
    // A missing archive fails with its status.
    const Release missing { QStringLiteral("2.0.0"), site.base().toString() + QStringLiteral("/d/nada.tar.gz"),
        hexSha("x"), {} };
    EXPECT_EQ(errorOf((service.download(missing, {}))), QStringLiteral("resposta 404"));
}

namespace {

// The downloads' temporary folder for one test, which must hold nothing after a failure.
struct PrivateTemp {
    QTemporaryDir dir;
    // Read by the member initialiser, before the constructor's body overwrites the variable.
    QByteArray before = qgetenv("TMPDIR");
    PrivateTemp() { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    // The body runs before the members are destroyed, so TMPDIR is back in place by the time the
    // folder is deleted.
    ~PrivateTemp() { qputenv("TMPDIR", before); }
    // Names whatever is in the folder, hidden entries included, so that a failed comparison with
    // "" shows what was left.
    std::string left() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .join(QStringLiteral(", "))
            .toStdString();
    }
};

} // namespace

TEST(UpdateService, FeedAndSignatureAreReadOnlyUpToTheirLimits)
{
    // Both ways of sending are needed: an announced length can give the size away at once, while
    // without one only counting the bytes as they come can.
    for (const bool withoutLength : { false, true }) {
        ReleaseSite site(withoutLength);
        UpdateService service(site.base());
        const QString url = site.base().toString() + QStringLiteral("/downloads/explorer/a.tar.gz");
        // A valid feed, but larger than any feed needs to be.
        const QJsonObject feed { { QStringLiteral("version"), QStringLiteral("1.5.0") }, { QStringLiteral("url"), url },
            { QStringLiteral("sha256"), QString(64, QLatin1Char('b')) },
            { QStringLiteral("notes"), QString(100 * 1024, QLatin1Char('n')) } };
        // The notes alone are 100 KiB; the other fields would make a release, so the size is the
        // only ground for refusal.
        site.publish(QStringLiteral("/downloads/explorer/latest.json"), QJsonDocument(feed).toJson());
        try {
            test::await(test::futureOf(service.latest()));
            ADD_FAILURE() << "read whole, without length: " << withoutLength;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("o site de versões mandou uma resposta grande demais"));
        }

        PrivateTemp tmp;
        const QByteArray body(1024, 'x');
        site.publish(QStringLiteral("/downloads/explorer/a.tar.gz"), body);
        // The archive is small and its digest is right, which leaves the 10 KiB signature as the
        // cause. It is reported as a signature that is not the app's, not as an answer that is too
        // large.
        site.publish(QStringLiteral("/downloads/explorer/a.tar.gz.sig"), QByteArray(10 * 1024, 's'));
        const Release release { QStringLiteral("1.5.0"), url, hexSha(body), {} };
        EXPECT_EQ(errorOf(service.download(release, {})),
            QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer"));
        EXPECT_EQ(tmp.left(), "");
    }
}

TEST(UpdateService, DownloadStopsOnceItPassesItsLimit)
{
    for (const bool withoutLength : { false, true }) {
        ReleaseSite site(withoutLength);
        UpdateService service(site.base());
        UpdateService::Limits limits;
        // 100 * 1024 = 102400 bytes, shown as "100.0 KB" in the message, against a body of 307200
        // bytes. The digest is right and a signature is there, so nothing but the limit can stop
        // this download.
        limits.archiveBytes = 100 * 1024;
        service.setLimits(limits);
        PrivateTemp tmp;
        const QByteArray body(300 * 1024, 'x');
        site.publish(QStringLiteral("/d/p.tar.gz"), body);
        site.publish(QStringLiteral("/d/p.tar.gz.sig"), "s");
        const Release release { QStringLiteral("2.0.0"), site.base().toString() + QStringLiteral("/d/p.tar.gz"),
            hexSha(body), {} };
        EXPECT_EQ(errorOf(service.download(release, {})),
            QStringLiteral("o arquivo baixado passa de 100.0 KB, o tamanho máximo de uma versão"))
            << "without length: " << withoutLength;
        EXPECT_EQ(tmp.left(), "");
    }
}

TEST(UpdateService, DownloadIsBoundedInTime)
{
    // Each case puts the other limit out of reach, so the message tells which one ended the
    // download. 300 KiB are 19 chunks: at 100 ms each they need about 1.9 s, past the 400 ms in
    // total, but no pause comes near 60 s of silence. In the second case the 5 s before the first
    // chunk pass the 300 ms of silence long before the 60 s in total.
    const struct {
        int pauseMs; // before each 16 KiB chunk
        int totalMs;
        int silenceMs;
        QString error;
    } cases[] = {
        { 100, 400, 60000, QStringLiteral("o download demorou demais") }, // slow throughout
        { 5000, 60000, 300, QStringLiteral("o download parou no meio") }, // no byte comes
    };
    for (const auto& c : cases) {
        ReleaseSite site(true, c.pauseMs);
        UpdateService service(site.base());
        UpdateService::Limits limits;
        limits.archiveMs = c.totalMs;
        limits.silenceMs = c.silenceMs;
        service.setLimits(limits);
        PrivateTemp tmp;
        const QByteArray body(300 * 1024, 'x');
        site.publish(QStringLiteral("/d/p.tar.gz"), body);
        const Release release { QStringLiteral("2.0.0"), site.base().toString() + QStringLiteral("/d/p.tar.gz"),
            hexSha(body), {} };
        EXPECT_EQ(errorOf(service.download(release, {})), c.error);
        EXPECT_EQ(tmp.left(), "");
    }
}

TEST(UpdateService, RedirectsAreNotFollowed)
{
    ReleaseSite site;
    UpdateService service(site.base());
    const QString url = site.base().toString() + QStringLiteral("/d/p.tar.gz");
    const QByteArray body(1024, 'x');
    // The target is a valid feed on the same site, so following the redirect would give a release
    // and reach the ADD_FAILURE below.
    site.publish(QStringLiteral("/outro/latest.json"),
        QJsonDocument(QJsonObject { { QStringLiteral("version"), QStringLiteral("1.5.0") },
                          { QStringLiteral("url"), url }, { QStringLiteral("sha256"), hexSha(body) } })
            .toJson());
    site.redirect(QStringLiteral("/downloads/explorer/latest.json"),
        site.base().toString() + QStringLiteral("/outro/latest.json"));
    try {
        test::await(test::futureOf(service.latest()));
        ADD_FAILURE() << "followed";
    } catch (const AppError& e) {
        // The redirect is reported by its status, like a 404.
        EXPECT_EQ(e.message(), QStringLiteral("resposta 302"));
    }

    PrivateTemp tmp;
    // Again the target would do: same site, matching digest. Only the redirect itself can make the
    // download fail.
    site.publish(QStringLiteral("/outro/p.tar.gz"), body);
    site.publish(QStringLiteral("/d/p.tar.gz.sig"), "s");
    site.redirect(QStringLiteral("/d/p.tar.gz"), site.base().toString() + QStringLiteral("/outro/p.tar.gz"));
    EXPECT_EQ(errorOf(service.download({ QStringLiteral("1.5.0"), url, hexSha(body), {} }, {})),
        QStringLiteral("resposta 302"));
    EXPECT_EQ(tmp.left(), "");
}

TEST(UpdateService, AnUnreachableSiteIsSaidInPortuguese)
{
    // Port 1 of the loopback address, where normally nothing listens, so the connection itself
    // fails and there is no status to report.
    UpdateService service(QUrl(QStringLiteral("https://127.0.0.1:1")));
    try {
        test::await(test::futureOf(service.latest()));
        ADD_FAILURE() << "reached";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("não consegui falar com o site de versões"));
    }
}
