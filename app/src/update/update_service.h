#pragma once
// The release site's client: the feed's latest release, and the download of a release's
// archive and its detached signature into a private temporary folder, digest checked.

#include "update/release.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>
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

    // `baseUrl` is the release site (https://host[:port]); only HTTPS is accepted.
    explicit UpdateService(QUrl baseUrl, QObject* parent = nullptr);

    const QUrl& baseUrl() const { return _base; }
    QString siteHost() const { return _base.host(); }

    // The published release, none when the feed holds none that is valid.
    QCoro::Task<std::optional<Release>> latest();

    // `onProgress` gets received ÷ length after each chunk, or none when no length is known.
    QCoro::Task<DownloadedRelease> download(Release release, std::function<void(std::optional<double>)> onProgress);

private:
    bool _onSite(const QUrl& url) const;

    QUrl _base;
    QNetworkAccessManager _client;
};

} // namespace pellara
