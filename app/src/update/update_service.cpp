/*
 * Talks to the release site over one network client: latest() fetches and parses the feed,
 * download() stores an archive and its signature. Both build requests through _request and refuse
 * addresses that fail _onSite. A download runs in three layers: download() hands out a future,
 * _download turns the outcome into a result or an exception on it, and _fetch does the transfer.
 * The temporary folder belongs to _fetch until it succeeds, then to the caller.
 */
#include "update/update_service.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <cstdlib>
#include <memory>

namespace pellara {

namespace {

const QString unverifiedText = QStringLiteral("O arquivo baixado não confere com o publicado.");

// Gives 0 when no HTTP answer arrived, because the attribute is then unset.
int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

[[noreturn]] void failFor(QNetworkReply* reply)
{
    // With an HTTP status the message carries that number; without one, as after a failed
    // connection, it carries Qt's error text.
    const int status = statusOf(reply);
    if (status != 0)
        throw AppError(QStringLiteral("resposta %1").arg(status));
    throw AppError(reply->errorString());
}

// A private folder under the system's temporary folder (mkdtemp makes it 0700).
QString privateFolder()
{
    // mkdtemp replaces the six X's inside this buffer, so after the call it holds the real folder
    // name.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/pellara-atualizacao-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw AppError(QStringLiteral("não consegui criar a pasta temporária"));
    return QString::fromLocal8Bit(pattern);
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
    if (_siteRoots) {
        // Starts from the default configuration, so only the set of accepted roots changes.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(*_siteRoots);
        request.setSslConfiguration(tls);
    }
    return request;
}

bool UpdateService::_onSite(const QUrl& url) const
{
    // The base must be HTTPS too, so a plain HTTP base fails for every address. Hosts are compared
    // without regard to case, and ports are not compared.
    return url.scheme() == QLatin1String("https") && _base.scheme() == QLatin1String("https")
        && url.host().compare(_base.host(), Qt::CaseInsensitive) == 0;
}

QCoro::Task<std::optional<Release>> UpdateService::latest()
{
    QUrl url = _base;
    // Appended to the base's own path, so a site living under a subfolder works.
    url.setPath(_base.path() + QStringLiteral("/downloads/explorer/latest.json"));
    // The current time makes the address differ between checks, so a cache does not answer with an
    // older feed.
    url.setQuery(QStringLiteral("t=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!_onSite(url))
        throw AppError(QStringLiteral("o site de versões precisa de HTTPS"));
    QNetworkRequest request = _request(url);
    // Aborts the request when no bytes move for this long, which ends the wait below with an
    // error.
    request.setTransferTimeout(feedLimitMs);
    std::unique_ptr<QNetworkReply> reply(_client.get(request));
    co_await qCoro(reply.get()).waitForFinished();
    // Redirects are not followed, so a 302 ends up here as a failure, like any status other than
    // 200.
    if (reply->error() != QNetworkReply::NoError || statusOf(reply.get()) != 200)
        failFor(reply.get());
    co_return Release::parse(reply->readAll(), siteHost());
}

QFuture<DownloadedRelease> UpdateService::download(
    const Release& release, std::function<void(std::optional<double>)> onProgress)
{
    // Shared because the coroutine keeps using the promise after this function has returned.
    auto promise = std::make_shared<QPromise<DownloadedRelease>>();
    promise->start();
    QFuture<DownloadedRelease> future = promise->future();
    // The coroutine starts running inside this call, so the promise is started and its future
    // taken beforehand.
    detach(_download(promise, release, std::move(onProgress)));
    return future;
}

// Runs the download and settles `promise` with its file or its error.
QCoro::Task<> UpdateService::_download(std::shared_ptr<QPromise<DownloadedRelease>> promise, Release release,
    std::function<void(std::optional<double>)> onProgress)
{
    try {
        promise->addResult(co_await _fetch(release, onProgress));
    } catch (...) {
        // Nobody awaits this detached task, so the error travels through the future to whoever
        // waits on it.
        promise->setException(std::current_exception());
    }
    // Needed on both paths: without it a waiter on the future would never see it finish.
    promise->finish();
}

QCoro::Task<DownloadedRelease> UpdateService::_fetch(
    const Release& release, const std::function<void(std::optional<double>)>& onProgress)
{
    const QUrl url(release.url, QUrl::StrictMode);
    // Checked again here, before anything is created on disk, since a Release can also be filled
    // in without parse().
    if (!_onSite(url))
        throw AppError(unverifiedText);

    DownloadedRelease out;
    out.folder = privateFolder();
    out.archive = out.folder + QStringLiteral("/Pellara-Explorer-") + release.version + QStringLiteral(".tar.gz");
    out.signature = out.archive + QStringLiteral(".sig");
    // Removes the folder unless the download completes.
    struct Cleanup {
        QString folder;
        // Runs on every exit, including a thrown error or the destruction of the suspended
        // coroutine; an empty name means there is nothing to remove.
        ~Cleanup()
        {
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
        }
    } cleanup { out.folder };
    {
        // The files live in this inner block, so they are closed before the cleanup above can
        // remove their folder.
        QFile file(out.archive);
        // NewOnly makes opening fail if the name already exists, so nothing is overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw AppError(QStringLiteral("não consegui gravar o arquivo baixado"));
        QCryptographicHash hash(QCryptographicHash::Sha256);

        std::unique_ptr<QNetworkReply> reply(_client.get(_request(url)));
        reply->setReadBufferSize(1 << 20); // streamed: at most this much waits in memory
        qint64 received = 0;
        bool writeFailed = false;
        // Moves what has arrived into the file and the digest, then reports progress. With
        // 3,000,000 of 12,000,000 bytes received it reports 0.25.
        auto drain = [&] {
            const QByteArray chunk = reply->readAll();
            if (chunk.isEmpty())
                return;
            // Only noted here and raised after the transfer, because an exception must not pass
            // through Qt's signal delivery.
            if (file.write(chunk) != chunk.size())
                writeFailed = true;
            hash.addData(chunk);
            received += chunk.size();
            // A missing length header converts to 0, which is reported as unknown progress.
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (onProgress)
                onProgress(length > 0 ? std::optional<double>(double(received) / double(length)) : std::nullopt);
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
        co_await qCoro(reply.get()).waitForFinished();
        // The body of an error answer has been written to the file as well; throwing here discards
        // it with the folder.
        if (reply->error() != QNetworkReply::NoError || statusOf(reply.get()) != 200)
            failFor(reply.get());
        // Picks up bytes still buffered when the reply finished; without it the end of the archive
        // could be missing from both file and digest.
        drain();
        // Flushing pushes buffered data out, so a full disk can show up here even if each write
        // seemed to succeed.
        if (writeFailed || !file.flush())
            throw AppError(QStringLiteral("não consegui gravar o arquivo baixado"));
        file.close();
        // toHex gives lower-case digits, the form in which parse() stores the published digest.
        if (QString::fromLatin1(hash.result().toHex()) != release.sha256)
            throw AppError(unverifiedText);

        // Requested only after the archive's digest has matched, from the same address with a
        // suffix.
        std::unique_ptr<QNetworkReply> sig(_client.get(_request(QUrl(release.url + QStringLiteral(".sig")))));
        co_await qCoro(sig.get()).waitForFinished();
        if (sig->error() != QNetworkReply::NoError || statusOf(sig.get()) != 200)
            throw AppError(QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer"));
        QFile sigFile(out.signature);
        const QByteArray sigBytes = sig->readAll();
        if (!sigFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) || sigFile.write(sigBytes) != sigBytes.size())
            throw AppError(QStringLiteral("não consegui gravar o arquivo baixado"));
    }
    // Disarms the removal: from here on the caller has to delete the folder.
    cleanup.folder.clear();
    co_return out;
}

} // namespace pellara

#include "moc_update_service.cpp"
