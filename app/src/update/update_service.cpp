/*
 * Fetches the release feed and downloads a release's archive and signature into a work folder.
 * latest() reads the small feed into memory and parses it, whereas download() returns a future at
 * once and lets _download and _fetch settle it. The network reads go through receive(), which
 * enforces the size and time bounds and reports how the read ended. An ended read may still be an
 * error answer, so the callers check the reply's error and status afterwards. Failures travel as
 * AppError, thrown from latest() or stored in the future.
 */
#include "update/update_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/format_bytes.h"
#include "platform/reply_activity.h"
#include "platform/updater.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace pellara {

namespace {

// Used both for an address off the release site and for a digest that differs from the feed's.
const QString unverifiedText = QStringLiteral("O arquivo baixado não confere com o publicado.");
const QString signatureText = QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer");
const QString writeText = QStringLiteral("não consegui gravar o arquivo baixado");

int statusOf(QNetworkReply* reply)
{
    // Without an HTTP answer the attribute is empty and this gives 0, which failFor relies on to
    // tell an unreachable site from a status such as 404.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

[[noreturn]] void failFor(QNetworkReply* reply)
{
    const int status = statusOf(reply);
    if (status != 0)
        throw AppError(QStringLiteral("resposta %1").arg(status));
    throw AppError(QStringLiteral("não consegui falar com o site de versões"));
}

// How reading one answer ended.
enum class Outcome { whole, tooBig, tooSlow, stalled, refused };

// Reads `reply` to its end, handing each chunk to `take` (false: stop). Stops the reply once
// the declared or the received size passes `maxBytes`, the whole read passes `totalMs`, or
// no byte comes for `silenceMs` (-1: no such bound).
QCoro::Task<Outcome> receive(QNetworkReply* reply, qint64 maxBytes, int totalMs, int silenceMs,
    const std::function<bool(const QByteArray&)>& take)
{
    const QDeadlineTimer deadline(totalMs);
    qint64 received = 0;
    for (;;) {
        Outcome stop = Outcome::whole;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // The size test comes before `take`, so a chunk that passes the bound is not handed on.
        // Exactly maxBytes is still allowed. A missing Content-Length reads as 0, which leaves the
        // received count to decide.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes || received > maxBytes)
            stop = Outcome::tooBig;
        else if (!chunk.isEmpty() && !take(chunk))
            stop = Outcome::refused;
        else if (reply->isFinished() && reply->bytesAvailable() == 0)
            co_return Outcome::whole;
        else if (deadline.hasExpired())
            stop = Outcome::tooSlow;
        else if (chunk.isEmpty()) {
            // Waits for the shorter of the two bounds and names the outcome after it. With 3000 ms
            // left and a silence bound of 10000, it waits 3000 and ends as tooSlow; with 60000
            // left it waits 10000 and ends as stalled. With silenceMs at -1 the wait is for the
            // time left.
            const qint64 left = deadline.remainingTime();
            const bool lastWait = silenceMs < 0 || left <= silenceMs;
            if (!co_await waitActivity(reply, int(lastWait ? left : silenceMs)))
                stop = lastWait ? Outcome::tooSlow : Outcome::stalled;
        }
        // Here `whole` means that no reason to stop was found, so the loop reads again; a
        // completed read has already returned above.
        if (stop != Outcome::whole) {
            reply->abort();
            co_return stop;
        }
    }
}

} // namespace

UpdateService::UpdateService(QUrl baseUrl, std::optional<QList<QSslCertificate>> siteRoots, QObject* parent)
    : QObject(parent)
    , _base(std::move(baseUrl))
    , _siteRoots(std::move(siteRoots))
{
}

QNetworkRequest UpdateService::_request(const QUrl& url) const
{
    QNetworkRequest request(url);
    // A redirect could lead off the release site; it is answered as a status instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // setCaCertificates replaces the default list, so when site roots are given, a certificate
    // must chain to one of them. Without them the request keeps the default TLS settings.
    if (_siteRoots) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(*_siteRoots);
        request.setSslConfiguration(tls);
    }
    return request;
}

bool UpdateService::_onSite(const QUrl& url) const
{
    // The base must be HTTPS as well, so with a plain HTTP base every address is refused, and
    // latest() throws before sending anything.
    return url.scheme() == QLatin1String("https") && _base.scheme() == QLatin1String("https")
        && url.host().compare(_base.host(), Qt::CaseInsensitive) == 0;
}

QCoro::Task<std::optional<Release>> UpdateService::latest()
{
    QUrl url = _base;
    url.setPath(_base.path() + QStringLiteral("/downloads/explorer/latest.json"));
    // The changing time gives each request a new address, so a cache keyed by address does not
    // answer with an old feed.
    url.setQuery(QStringLiteral("t=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!_onSite(url))
        throw AppError(QStringLiteral("o site de versões precisa de HTTPS"));
    QNetworkRequest request = _request(url);
    std::unique_ptr<QNetworkReply> reply(_client.get(request));
    reply->setReadBufferSize(_limits.feedBytes);
    QByteArray body;
    const std::function<bool(const QByteArray&)> take = [&body](const QByteArray& chunk) {
        body += chunk;
        return true;
    };
    // The feed has just the overall time limit; -1 turns the silence bound off.
    const Outcome outcome = co_await receive(reply.get(), _limits.feedBytes, _limits.feedMs, -1, take);
    if (outcome == Outcome::tooBig)
        throw AppError(QStringLiteral("o site de versões mandou uma resposta grande demais"));
    if (outcome != Outcome::whole)
        throw AppError(QStringLiteral("o site de versões não respondeu a tempo"));
    if (reply->error() != QNetworkReply::NoError || statusOf(reply.get()) != 200)
        failFor(reply.get());
    // A feed that arrives but breaks a rule gives an empty optional, not an exception.
    co_return Release::parse(body, siteHost());
}

QFuture<DownloadedRelease> UpdateService::download(
    const Release& release, std::function<void(std::optional<double>)> onProgress)
{
    // The promise is shared with the detached coroutine, which outlives this call. _download takes
    // its release by value, so the caller's reference need not last beyond the return.
    auto promise = std::make_shared<QPromise<DownloadedRelease>>();
    promise->start();
    QFuture<DownloadedRelease> future = promise->future();
    detach(_download(promise, release, std::move(onProgress)));
    return future;
}

// Runs the download and settles `promise` with its file or its error.
QCoro::Task<> UpdateService::_download(std::shared_ptr<QPromise<DownloadedRelease>> promise, Release release,
    std::function<void(std::optional<double>)> onProgress)
{
    try {
        // _fetch takes references, which stay valid because they point at this coroutine's own
        // parameters and it waits for _fetch to end.
        promise->addResult(co_await _fetch(release, onProgress));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

QCoro::Task<DownloadedRelease> UpdateService::_fetch(
    const Release& release, const std::function<void(std::optional<double>)>& onProgress)
{
    // The address is checked again here, since a Release need not have come from latest().
    const QUrl url(release.url, QUrl::StrictMode);
    if (!_onSite(url))
        throw AppError(unverifiedText);

    DownloadedRelease out;
    out.folder = Updater::makeWorkFolder();
    out.archive = out.folder + QStringLiteral("/Pellara-Explorer-") + release.version + QStringLiteral(".tar.gz");
    out.signature = out.archive + QStringLiteral(".sig");
    // Removes the folder unless the download completes.
    struct Cleanup {
        // A copy of the folder's path; while it is not empty, leaving _fetch by an exception
        // deletes the folder with whatever was written.
        QString folder;
        ~Cleanup()
        {
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
        }
    } cleanup { out.folder };
    {
        // This block closes both files before cleanup can remove the folder, and before the paths
        // are returned.
        QFile file(out.archive);
        // NewOnly makes the open fail if the file already exists, so nothing is overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw AppError(writeText);
        QCryptographicHash hash(QCryptographicHash::Sha256);

        std::unique_ptr<QNetworkReply> reply(_client.get(_request(url)));
        reply->setReadBufferSize(1 << 20); // streamed: at most this much waits in memory
        qint64 received = 0;
        QNetworkReply* answer = reply.get();
        const std::function<bool(const QByteArray&)> take = [&](const QByteArray& chunk) {
            // A short write, as on a full disk, returns false; receive() then aborts the reply and
            // answers `refused`, which becomes writeText below. The digest is updated chunk by
            // chunk, so the archive need not be read back.
            if (file.write(chunk) != chunk.size())
                return false;
            hash.addData(chunk);
            received += chunk.size();
            const qint64 length = answer->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // With 3 MB of 12 MB received this reports 0.25. When the server declares no length it
            // reports no value, meaning unknown progress.
            if (onProgress)
                onProgress(length > 0 ? std::optional<double>(double(received) / double(length)) : std::nullopt);
            return true;
        };
        const Outcome outcome
            = co_await receive(reply.get(), _limits.archiveBytes, _limits.archiveMs, _limits.silenceMs, take);
        switch (outcome) {
        case Outcome::whole:
            break;
        case Outcome::tooBig:
            throw AppError(QStringLiteral("o arquivo baixado passa de %1, o tamanho máximo de uma versão")
                               .arg(formatBytes(_limits.archiveBytes)));
        case Outcome::tooSlow:
            throw AppError(QStringLiteral("o download demorou demais"));
        case Outcome::stalled:
            throw AppError(QStringLiteral("o download parou no meio"));
        case Outcome::refused:
            throw AppError(writeText);
        }
        // An error page's body has been written to the file by now too; throwing here lets cleanup
        // delete it.
        if (reply->error() != QNetworkReply::NoError || statusOf(reply.get()) != 200)
            failFor(reply.get());
        // Flushing first brings a late write error to light, as close() returns no result.
        if (!file.flush())
            throw AppError(writeText);
        file.close();
        // toHex gives lower-case digits, and Release::parse lowers the published digest, so a
        // plain comparison is enough.
        if (QString::fromLatin1(hash.result().toHex()) != release.sha256)
            throw AppError(unverifiedText);

        // Requested after the archive's digest has matched, so a bad archive costs no second
        // request. The signature shares the feed's time limit, and whatever goes wrong in fetching
        // it is reported with the one signatureText.
        std::unique_ptr<QNetworkReply> sig(_client.get(_request(QUrl(release.url + QStringLiteral(".sig")))));
        sig->setReadBufferSize(_limits.signatureBytes);
        QByteArray sigBytes;
        const std::function<bool(const QByteArray&)> keep = [&sigBytes](const QByteArray& chunk) {
            sigBytes += chunk;
            return true;
        };
        const Outcome sigOutcome = co_await receive(sig.get(), _limits.signatureBytes, _limits.feedMs, -1, keep);
        if (sigOutcome != Outcome::whole || sig->error() != QNetworkReply::NoError || statusOf(sig.get()) != 200)
            throw AppError(signatureText);
        QFile sigFile(out.signature);
        if (!sigFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) || sigFile.write(sigBytes) != sigBytes.size())
            throw AppError(writeText);
    }
    // Disarms cleanup, so it must stay after the last step that can throw. From here on the caller
    // has to remove the folder.
    cleanup.folder.clear();
    co_return out;
}

} // namespace pellara

#include "moc_update_service.cpp"
