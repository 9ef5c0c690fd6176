#pragma once
// The release site stand-in (tools/release_site) over HTTPS on loopback with a certificate
// made for the test, which the process's default TLS configuration then trusts.

#include "core/async.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace pellara::test {

class ReleaseSite {
public:
    // `withoutLength`: every answer in chunks with no stated length; `pauseMs`: chunks of
    // 16 KiB, each after that pause.
    explicit ReleaseSite(bool withoutLength = false, int pauseMs = 0);
    ~ReleaseSite();

    QUrl base() const { return _base; }
    QString root() const { return _root.path(); }
    QString certificate() const { return _keys.filePath(QStringLiteral("cert.pem")); }
    // Puts a file on the site at `path` ("/downloads/...").
    void publish(const QString& path, const QByteArray& contents) const;
    // The feed with these fields.
    void publishFeed(const QString& version, const QString& url, const QString& sha256) const;
    // Answers `path` with a redirect to `location`.
    void redirect(const QString& path, const QString& location) const;

private:
    QTemporaryDir _keys;
    QTemporaryDir _root;
    QProcess _server;
    QUrl _base;
};

// A coroutine's outcome as a future, for test::await.
template <typename T> QFuture<T> futureOf(QCoro::Task<T> task)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    auto body = [](QCoro::Task<T> t, std::shared_ptr<QPromise<T>> p) -> QCoro::Task<> {
        try {
            p->addResult(co_await std::move(t));
        } catch (...) {
            p->setException(std::current_exception());
        }
        p->finish();
    };
    detach(body(std::move(task), promise));
    return promise->future();
}

// Runs a program and returns its standard output; throws on a non-zero exit.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {});

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey();
    QString path() const { return _dir.filePath(QStringLiteral("key.pem")); } // the private key
    const QByteArray& publicPem() const { return _public; }
    // A release's signature, as scripts/package makes it: the archive's SHA-256 in lower-case
    // hexadecimal signed, written to archive + ".sig".
    void sign(const QString& archive) const;

private:
    QTemporaryDir _dir;
    QByteArray _public;
};
// An install folder's content at `root`, with `version` in its files, the public key
// `publicPem` (none when empty) and its manifest.
void makeInstallTree(const QString& root, const QByteArray& version, const QByteArray& publicPem = {});
// Writes the install manifest of the tree at `root` (its files and links, the manifest
// among them), as `cmake --install` does.
void writeManifest(const QString& root);

} // namespace pellara::test
