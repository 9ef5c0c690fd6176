#pragma once
// The release site's client: the feed's latest release, and the download of a release's
// archive and its detached signature into a private temporary folder, digest checked. No
// redirect is followed; each answer is bounded in size and time (Limits).

#include "update/release.h"

#include <QCoroTask>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPromise>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pellara {

// What download() leaves on disk: the archive and its signature, in `folder` (0700).
struct DownloadedRelease {
    QString folder;
    QString archive;
    QString signature; // archive + ".sig"
};

class UpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr int feedLimitMs = 10000;

    // Bounds of the answers (tests shorten them).
    struct Limits {
        int feedMs = feedLimitMs; // the feed, whole
        qint64 feedBytes = 64 * 1024;
        qint64 signatureBytes = 1024; // an Ed25519 signature is 64 bytes
        qint64 archiveBytes = qint64(1) << 30;
        int archiveMs = 60 * 60 * 1000; // the whole download
        int silenceMs = 60 * 1000; // the download without a byte
    };

    // `baseUrl` is the release site (https://host[:port]); only HTTPS is accepted. With
    // `siteRoots`, those certificates alone are trusted for it instead of the system's.
    explicit UpdateService(
        QUrl baseUrl, std::optional<QList<QSslCertificate>> siteRoots = std::nullopt, QObject* parent = nullptr);

    void setLimits(const Limits& limits) { _limits = limits; }

    const QUrl& baseUrl() const { return _base; }
    QString siteHost() const { return _base.host(); }

    // The published release, none when the feed holds none that is valid.
    QCoro::Task<std::optional<Release>> latest();

    // `onProgress` gets received ÷ length after each chunk, or none when no length is known.
    QFuture<DownloadedRelease> download(const Release& release, std::function<void(std::optional<double>)> onProgress);

private:
    QCoro::Task<> _download(std::shared_ptr<QPromise<DownloadedRelease>> promise, Release release,
        std::function<void(std::optional<double>)> onProgress);
    // Reference parameters: they live in _download's frame until this completes.
    QCoro::Task<DownloadedRelease> _fetch(
        const Release& release, const std::function<void(std::optional<double>)>& onProgress);
    bool _onSite(const QUrl& url) const;
    QNetworkRequest _request(const QUrl& url) const;

    QUrl _base;
    std::optional<QList<QSslCertificate>> _siteRoots;
    Limits _limits;
    QNetworkAccessManager _client;
};

} // namespace pellara
