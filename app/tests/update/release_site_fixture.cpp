/*
 * Builds what the update tests need on disk and on the network: signing keys, install trees with
 * their manifests, and an HTTPS site served by a child process. Keys, signatures and the
 * certificate come from the openssl command through run, which throws on failure, so a broken
 * setup stops a test early. The site serves a temporary folder, and publishing means writing a
 * file below it, also while the server runs. Its constructor changes the TLS defaults of the whole
 * process, so it must run before the connections that need its certificate.
 */
#include "release_site_fixture.h"

#include "test_support.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <stdexcept>

namespace pellara::test {

// Closing the write channel after the input lets a program that reads to the end of its input
// finish. A failed start, a run over 60 seconds, a crash and a non-zero exit all throw, with the
// command line and its error output in the message.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QLatin1String(": ")
            + QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return p.readAllStandardOutput();
}

// The private key goes to a file because openssl reads it from there again: here to derive the
// public half, and later in sign.
SigningKey::SigningKey()
{
    run(QStringLiteral("openssl"),
        { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"), QStringLiteral("-out"),
            path() });
    _public = run(QStringLiteral("openssl"),
        { QStringLiteral("pkey"), QStringLiteral("-in"), path(), QStringLiteral("-pubout") });
}

void SigningKey::sign(const QString& archive) const
{
    QFile file(archive);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes from the open file, so the archive is not loaded whole.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw std::runtime_error("cannot read the archive to sign");
    const QString digest = _dir.filePath(QStringLiteral("assinado"));
    // The signed message is the 64 hexadecimal characters with no newline, not the archive's
    // bytes.
    writeFile(digest, hash.result().toHex());
    // Ed25519 takes the message itself rather than a digest prepared beforehand, hence -rawin.
    run(QStringLiteral("openssl"),
        { QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"), QStringLiteral("-inkey"),
            path(), QStringLiteral("-in"), digest, QStringLiteral("-out"), archive + QStringLiteral(".sig") });
    QFile::remove(digest);
}

void makeInstallTree(const QString& root, const QByteArray& version, const QByteArray& publicPem)
{
    // Each file's content names its role and version, such as "host 2.0.0", so a test can tell
    // which version a file came from.
    writeFile(root + QStringLiteral("/bin/Pellara_Explorer"), "host " + version, 0755);
    writeFile(root + QStringLiteral("/bin/pellara_explorer_engine"), "engine " + version, 0755);
    writeFile(root + QStringLiteral("/lib/libApp.so"), "app " + version);
    writeFile(root + QStringLiteral("/share/pellara-explorer/VERSION"), version + "\n");
    if (!publicPem.isEmpty())
        writeFile(root + QStringLiteral("/share/pellara-explorer/update-key.pem"), publicPem);
    // Comes last because the manifest lists what is on disk; a file added later needs another
    // writeManifest.
    writeManifest(root);
}

void writeManifest(const QString& root)
{
    const QString manifest = QStringLiteral("share/pellara-explorer/manifest");
    // The manifest lists itself from the start, whether or not it exists yet; the loop then skips
    // it so that it is not listed twice.
    QStringList entries { manifest };
    QDirIterator it(
        root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Cuts the root and its slash: with root "/t/a", "/t/a/bin/x" becomes "bin/x". The root
        // must therefore come without a trailing slash.
        const QString entry = info.filePath().mid(root.size() + 1);
        // Folders are left out, but a link to a folder counts as an entry of its own and is not
        // walked into.
        if ((!info.isDir() || info.isSymLink()) && entry != manifest)
            entries << entry;
    }
    // Orders by UTF-8 bytes, so the result does not depend on the locale.
    std::sort(
        entries.begin(), entries.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    writeFile(root + QLatin1Char('/') + manifest, entries.join(QLatin1Char('\n')).toUtf8() + '\n');
}

ReleaseSite::ReleaseSite(bool withoutLength, int pauseMs)
{
    const QString cert = _keys.filePath(QStringLiteral("cert.pem"));
    const QString key = _keys.filePath(QStringLiteral("key.pem"));
    // The address is also given as a subject alternative name, because the client checks the
    // certificate against the host it connects to.
    run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
            QStringLiteral("-out"), cert });
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(conf);

    QStringList args { _root.path(), cert, key };
    if (withoutLength)
        args << QStringLiteral("--sem-tamanho");
    if (pauseMs > 0)
        args << QStringLiteral("--pausa") << QString::number(pauseMs);
    _server.start(binDir() + QStringLiteral("/release_site"), args);
    // Also stops waiting when the process ends, so a server that dies at once fails without using
    // up the 10 seconds.
    if (!pellara::test::waitUntil([this] { return _server.canReadLine() || _server.state() == QProcess::NotRunning; }, 10000)
        || !_server.canReadLine())
        throw std::runtime_error("release_site did not start");
    const QByteArray line = _server.readLine().trimmed();
    // The port is what follows the line's first six characters.
    _base = QUrl(QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(line.mid(6)));
}

ReleaseSite::~ReleaseSite()
{
    // The server is ended before the members go, so it no longer runs when its folders are
    // deleted.
    _server.kill();
    _server.waitForFinished();
}

void ReleaseSite::publish(const QString& path, const QByteArray& contents) const
{
    // The path is appended as it is, so it must begin with a slash.
    writeFile(_root.path() + path, contents);
}

void ReleaseSite::redirect(const QString& path, const QString& location) const
{
    publish(path + QStringLiteral(".redireciona"), location.toUtf8());
}

// The fields are not checked, so a test can publish a wrong digest or a foreign address.
void ReleaseSite::publishFeed(const QString& version, const QString& url, const QString& sha256) const
{
    const QJsonObject feed { { QStringLiteral("version"), version }, { QStringLiteral("url"), url },
        { QStringLiteral("sha256"), sha256 } };
    publish(QStringLiteral("/downloads/explorer/latest.json"), QJsonDocument(feed).toJson());
}

} // namespace pellara::test
