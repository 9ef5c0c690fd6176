/*
 * Talks to the engine over HTTP and hands back futures of parsed records. A public call builds its
 * address, sends through _send, and passes status and body to decodeOk before the record lists are
 * made. GETs go through _getWithRetry, which tries again after connection failures; POSTs are sent
 * once. Inside, TransportError carries whether a failure was one of connection, and it is turned
 * into a plain AppError before callers see it.
 */
#include "engine_client/engine_client.h"

#include "core/async.h"
#include "core/json_fields.h"
#include "engine_client/engine_launcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "core/path_bytes.h"

#include <cmath>
#include <memory>

namespace pellara {

using namespace json_fields;

namespace {

// Picks the failures worth another try, such as an engine that is not accepting connections yet.
// Others, a timeout for example, are reported at once.
bool connectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

class TransportError : public AppError {
public:
    TransportError(QString message, bool connection)
        : AppError(std::move(message))
        , connection(connection)
    {
    }
    bool connection;
};

} // namespace

EngineClient::EngineClient(QString base, QString token, QObject* parent)
    : QObject(parent)
    , _base(std::move(base))
    , _token(std::move(token))
    , _network(new QNetworkAccessManager(this))
{
}

EngineClient::EngineClient(QObject* parent)
    : EngineClient(QStringLiteral("http://") + engineAddress(), engineToken(), parent)
{
}

EngineClient::~EngineClient() = default;

QUrl EngineClient::_uri(const QString& path, const QMap<QString, QString>& query) const
{
    // Built from bytes so names that are not UTF-8 reach the engine as the bytes they are.
    QByteArray url = _base.toUtf8() + path.toUtf8();
    char separator = '?';
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // Values are percent-encoded, so a folder "a & b" becomes a%20%26%20b and its ampersand
        // cannot start a new parameter.
        url += separator + it.key().toUtf8().toPercentEncoding() + '=' + encodePath(it.value()).toPercentEncoding();
        separator = '&';
    }
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

// A null postBody means GET. The pointer is used only during this call, so the caller's bytes need
// not outlive it.
QFuture<EngineClient::Response> EngineClient::_send(const QUrl& uri, const QByteArray* postBody)
{
    QNetworkRequest request(uri);
    if (!_token.isEmpty())
        request.setRawHeader("X-Explorer-Token", _token.toLatin1());
    // A fresh connection for every call.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Connection", "close");
    QNetworkReply* reply;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = _network->post(request, *postBody);
    } else {
        reply = _network->get(request);
    }
    // QPromise can only be moved; sharing it lets the handler's lambda hold it while the future is
    // returned from here.
    auto promise = std::make_shared<QPromise<Response>>();
    promise->start();
    connect(reply, &QNetworkReply::finished, this, [reply, promise] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status code means the engine answered, so a 404 or 500 is still a Response, although
        // Qt also sets an error on the reply. Only a reply without a status becomes a
        // TransportError.
        if (!status.isValid()) {
            promise->setException(
                std::make_exception_ptr(TransportError(reply->errorString(), connectionFailure(reply->error()))));
        } else {
            promise->addResult(Response { status.toInt(), reply->readAll() });
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<EngineClient::Response> EngineClient::_getWithRetry(const QUrl& uri, int attempt)
{
    auto promise = std::make_shared<QPromise<Response>>();
    promise->start();
    _attempt(uri, attempt, promise);
    return promise->future();
}

void EngineClient::_attempt(const QUrl& uri, int attempt, std::shared_ptr<QPromise<Response>> promise)
{
    // Through a watcher owned by the client: a reply still running when the client goes
    // ends the promise cancelled, with no continuation left on a dead context.
    whenFinished(_send(uri, nullptr), this, [this, uri, attempt, promise](const QFuture<Response>& sent) {
        try {
            promise->addResult(resultOrError(sent));
        } catch (const TransportError& error) {
            // The wait grows with each attempt: one retryStepMs after the first, two after the
            // second, until maxAttempts is reached. The timer is bound to the client, so no retry
            // starts after its destruction.
            if (error.connection && attempt < maxAttempts) {
                QTimer::singleShot(attempt * retryStepMs, this,
                    [this, uri, attempt, promise] { _attempt(uri, attempt + 1, promise); });
                // Leaves the promise unfinished on purpose; the next attempt shares it and
                // finishes it.
                return;
            }
            promise->setException(std::make_exception_ptr(AppError(error.message())));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
}

namespace {

// For any status but 200 the body itself becomes the error message. Unparsable JSON throws too,
// and the exception travels through the future to the caller.
QJsonValue decodeOk(int status, const QByteArray& body)
{
    if (status != 200)
        throw AppError(QString::fromUtf8(body));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("Resposta inválida do engine: ") + error.errorString());
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return QJsonValue();
}

} // namespace

QFuture<QJsonValue> EngineClient::_get(const QString& path, const QMap<QString, QString>& query)
{
    return _getWithRetry(_uri(path, query)).then([](const Response& r) { return decodeOk(r.status, r.body); });
}

// Not retried: after a lost connection it is unknown whether the engine already acted, and a
// repeat could run the request twice.
QFuture<QJsonValue> EngineClient::_post(const QString& path, const QByteArray& jsonBody)
{
    return _send(_uri(path, {}), &jsonBody)
        .onFailed([](const TransportError& error) -> Response { throw AppError(error.message()); })
        .then([](const Response& r) { return decodeOk(r.status, r.body); });
}

QFuture<QList<FileEntry>> EngineClient::list(const QString& path)
{
    return _get(QStringLiteral("/api/v1/list"), { { QStringLiteral("path"), path } }).then(listFromJson<FileEntry>);
}

QFuture<QList<CleanupTarget>> EngineClient::cleanupTargets()
{
    return _get(QStringLiteral("/api/v1/cleanup/targets")).then(listFromJson<CleanupTarget>);
}

QFuture<QList<CleanupItem>> EngineClient::cleanupScan(const QString& id)
{
    return _get(QStringLiteral("/api/v1/cleanup/scan"), { { QStringLiteral("target"), id } })
        .then(listFromJson<CleanupItem>);
}

// Sends permanent as false in every request. The reply's JSON is dropped, but it must still be a
// 200 with valid JSON for the future to succeed.
QFuture<void> EngineClient::cleanupRemove(const QString& path)
{
    QJsonObject body { { QStringLiteral("path"), path }, { QStringLiteral("permanent"), false } };
    return _post(QStringLiteral("/api/v1/cleanup/remove"), QJsonDocument(body).toJson(QJsonDocument::Compact))
        .then([](const QJsonValue&) {});
}

QFuture<QList<DiskInfo>> EngineClient::disks()
{
    return _get(QStringLiteral("/api/v1/disks")).then(listFromJson<DiskInfo>);
}

} // namespace pellara

#include "moc_engine_client.cpp"
