/*
 * Sends the engine's HTTP requests and turns the answers into records. A buffered call runs
 * through _answer, _fetch, _attempts and _send: _send makes one network request, _attempts repeats
 * a read on the same endpoint, and _fetch asks the supervisor for a new engine and goes round once
 * more. The raw status and body then go to decodedOffThread, so a status other than 200 becomes an
 * error only after the retry layers and is not retried. sizes leaves this path and streams
 * straight from its reply.
 */
#include "engine_client/engine_client.h"

#include "core/async.h"
#include "core/json_fields.h"
#include "core/natural_order.h"
#include "core/path_bytes.h"
#include "core/service_error_text.h"
#include "engine_client/engine_launcher.h"
#include "engine_client/engine_supervisor.h"
#include "platform/network_error_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <ctime>
#include <memory>

namespace pellara {

using namespace json_fields;

namespace {

// The errors worth a retry or a restart; others, such as a host name that is not found, fall to
// the default and fail the call at once.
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

QString duration(int ms)
{
    // Whole minutes are named as minutes and the rest as seconds rounded up: 660000 gives "11
    // minutos", 90000 gives "90 segundos" and 1500 gives "2 segundos".
    if (ms >= 60'000 && ms % 60'000 == 0)
        return ms == 60'000 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(ms / 60'000);
    const int seconds = (ms + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

} // namespace

namespace detail {

// A request that got no HTTP answer: the connection failed, or the time limit ran out. (Not in
// the anonymous namespace: coroutine frames hold it.)
class TransportError : public AppError {
public:
    TransportError(QNetworkReply::NetworkError error, std::optional<int> timedOutAfterMs)
        : AppError(timedOutAfterMs
                ? QStringLiteral("O serviço de arquivos não respondeu em %1.").arg(duration(*timedOutAfterMs))
                : QStringLiteral("Não foi possível falar com o serviço de arquivos: %1.").arg(networkErrorText(error)))
        , error(error)
        , timedOut(timedOutAfterMs.has_value())
    {
    }
    // A timeout does not count as a connection failure, so an engine that is merely slow is
    // neither asked again nor restarted.
    bool connection() const { return !timedOut && connectionFailure(error); }

    QNetworkReply::NetworkError error;
    bool timedOut;
};

} // namespace detail

using detail::TransportError;

namespace {

QJsonValue decodeOk(int status, const QByteArray& body)
{
    // Checked before parsing, so the body of an error reaches serviceErrorText as raw bytes,
    // whether or not it is JSON.
    if (status != 200)
        throw AppError(serviceErrorText(status, body, QStringLiteral("O serviço de arquivos")));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("Resposta inválida do engine: JSON malformado (posição %1).").arg(error.offset));
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return QJsonValue();
}

// `read` of the decoded answer, both on the thread pool: parsing a listing of 100,000 entries,
// making its records and sorting them would hold the UI thread for a good part of a second.
// Whoever awaits the result comes back on its own thread (settled, whenFinished).
template <typename Answer, typename Read> auto decodedOffThread(QFuture<Answer> answer, Read read)
{
    // An exception already held by `answer` skips this step and passes on to the returned future;
    // one thrown by decodeOk or `read` ends up there too.
    return answer.then(QtFuture::Launch::Async, [read](const Answer& a) { return read(decodeOk(a.status, a.body)); });
}

QJsonValue asItIs(const QJsonValue& value)
{
    return value;
}

} // namespace

EngineClient::EngineClient(QString base, QString token, QObject* parent)
    : QObject(parent)
    , _base(std::move(base))
    , _token(std::move(token))
    , _network(new QNetworkAccessManager(this))
{
}

EngineClient::EngineClient(EngineSupervisor& supervisor, QObject* parent)
    : QObject(parent)
    , _supervisor(&supervisor)
    , _network(new QNetworkAccessManager(this))
{
}

EngineClient::EngineClient(QObject* parent)
    : EngineClient(EngineSupervisor::instance(), parent)
{
}

EngineClient::~EngineClient() = default;

EngineClient::Endpoint EngineClient::_endpoint() const
{
    // Generation 0 is one no launched engine has. A request sent while the first launch is still
    // running therefore counts as sent to an older engine, and recover lets it go again once that
    // launch ends.
    if (!_supervisor)
        return { _base, _token, 0 };
    if (_supervisor->started())
        return { QStringLiteral("http://") + _supervisor->address(), _supervisor->token(), _supervisor->generation() };
    // Nothing started here: the engine named by the environment.
    return { QStringLiteral("http://") + engineAddress(), engineToken(), 0 };
}

QString EngineClient::base() const
{
    return _endpoint().base;
}

// Read when the call is made, so setTimeLimits affects later calls only.
int EngineClient::_limitMs(Limit limit) const
{
    return limit == Limit::read ? _limits.readMs : _limits.slowMs;
}

QNetworkRequest EngineClient::_networkRequest(const Endpoint& endpoint, const QString& path, const QMap<QString, QString>& query)
{
    // Built from bytes so names that are not UTF-8 reach the engine as the bytes they are.
    QByteArray url = endpoint.base.toUtf8() + path.toUtf8();
    char separator = '?';
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // Percent-encoding the value keeps a '&', '#' or '%' in a file name from being read as URL
        // syntax.
        url += separator + it.key().toUtf8().toPercentEncoding() + '=' + encodePath(it.value()).toPercentEncoding();
        separator = '&';
    }
    // The bytes are already encoded; StrictMode takes them as they stand, where the tolerant mode
    // would try to repair them.
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    if (!endpoint.token.isEmpty())
        request.setRawHeader("X-Explorer-Token", endpoint.token.toLatin1());
    // A fresh connection for every call.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect comes back with its own status, which decodeOk turns into an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Connection", "close");
    // Qt would ask for zstd, br, gzip or deflate; on loopback compressing costs the engine far
    // more CPU than the bytes it saves.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

std::unique_ptr<SizeStream> EngineClient::sizes(const QString& folder)
{
    // The endpoint is read once, and a failure of this stream does not ask the supervisor for a
    // restart.
    const QNetworkRequest request
        = _networkRequest(_endpoint(), QStringLiteral("/api/v1/sizes"), { { QStringLiteral("path"), folder } });
    return std::make_unique<SizeStream>(_network->get(request));
}

QFuture<EngineClient::Response> EngineClient::_send(const Endpoint& endpoint, const Request& r)
{
    QNetworkRequest request = _networkRequest(endpoint, r.path, r.query);
    QNetworkReply* reply;
    // What makes this a POST is that postBody is set; an empty body is still posted.
    if (r.postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = _network->post(request, *r.postBody);
    } else {
        reply = _network->get(request);
    }
    auto promise = std::make_shared<QPromise<Response>>();
    promise->start();
    // The limit covers the whole request, answer included.
    auto timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes away with it and cannot fire on a deleted reply.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // The flag is set before the abort because aborting finishes the reply, and the finished
    // handler reads the flag to tell a timeout from other errors.
    connect(limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Started anew for each attempt.
    limit->start(r.limitMs);
    // With the client as context, destroying it drops this handler and the promise it holds; the
    // future then ends canceled instead of staying open.
    connect(reply, &QNetworkReply::finished, this, [reply, promise, timedOut, limitMs = r.limitMs] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Tested before the status: a reply cut off in the middle of its body already has a
        // status, but what arrived is incomplete.
        if (*timedOut) {
            promise->setException(std::make_exception_ptr(TransportError(reply->error(), limitMs)));
        } else if (!status.isValid()) {
            promise->setException(std::make_exception_ptr(TransportError(reply->error(), std::nullopt)));
        } else {
            // A 404 or 500 lands here as well, although Qt also sets an error for it: the engine
            // did answer, and decodeOk needs the body for its text.
            promise->addResult(Response { status.toInt(), reply->readAll() });
        }
        promise->finish();
    });
    return promise->future();
}

// Both arguments are taken by value: the coroutine lives on after its caller returns, and
// references could dangle across a co_await.
QCoro::Task<EngineClient::Response> EngineClient::_attempts(Endpoint endpoint, Request request)
{
    QPointer<EngineClient> self(this);
    // Reads are tried again while the connection fails; a POST once.
    const int attempts = request.postBody ? 1 : maxAttempts;
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await settled(_send(endpoint, request));
        } catch (const TransportError& error) {
            if (!error.connection() || attempt >= attempts)
                throw;
        }
        // The pause stands outside the handler because co_await is not allowed in a catch block.
        // It grows with the attempt: 300 ms after the first failure, 600 ms after the second, and
        // the third is thrown.
        co_await settled(delay(attempt * retryStepMs));
        // The client may be destroyed during the pause, and the next _send would use its _network.
        if (!self)
            throw CanceledError();
    }
}

QCoro::Task<EngineClient::Response> EngineClient::_fetch(Request request)
{
    QPointer<EngineClient> self(this);
    for (bool retried = false;; retried = true) {
        // Read again in each round, since a restarted engine has another address and token.
        const Endpoint endpoint = _endpoint();
        std::optional<TransportError> failure;
        try {
            co_return co_await _attempts(endpoint, request);
        } catch (const TransportError& error) {
            // Copied out of the handler, because recovery has to co_await and that is not allowed
            // inside it.
            failure = error;
        }
        if (!self)
            throw CanceledError();
        // From here on callers see a plain AppError with the same text; TransportError stays
        // inside the retry layers.
        if (!failure->connection() || !_supervisor)
            throw AppError(failure->message());
        // The generation noted before sending tells the supervisor which engine failed, so several
        // requests failing together lead to one restart.
        const bool fresh = co_await _supervisor->recover(endpoint.generation);
        if (!self)
            throw CanceledError();
        // The reason for stopping tells the user more than the connection error would, so it comes
        // first.
        if (_supervisor->state() == EngineSupervisor::State::stopped)
            throw AppError(_supervisor->stopReason());
        // Tried once more on the fresh engine; a POST only if it never reached the old one.
        const bool resend = !request.postBody || failure->error == QNetworkReply::ConnectionRefusedError;
        // A second failure also passes through recover, so an engine that died again is noticed,
        // but the request is not sent again. A read thus makes at most 2 × 3 = 6 network requests
        // and a POST 2.
        if (!fresh || retried || !resend)
            throw AppError(failure->message());
    }
}

QFuture<EngineClient::Response> EngineClient::_answer(Request request)
{
    return taskFuture(_fetch(std::move(request)));
}

QFuture<QJsonValue> EngineClient::_get(const QString& path, const QMap<QString, QString>& query, Limit limit)
{
    // The nullopt in place of a body makes this a GET, and with it a request that may be retried.
    return decodedOffThread(_answer({ path, query, std::nullopt, _limitMs(limit) }), asItIs);
}

QFuture<QJsonValue> EngineClient::_post(const QString& path, const QByteArray& jsonBody, Limit limit)
{
    return decodedOffThread(_answer({ path, {}, jsonBody, _limitMs(limit) }), asItIs);
}

QFuture<QList<FileEntry>> EngineClient::list(const QString& path)
{
    // The engine answers in byte order; every view shows the names as people read them.
    return decodedOffThread(_answer({ QStringLiteral("/api/v1/list"), { { QStringLiteral("path"), path } },
                                std::nullopt, _limitMs(Limit::read) }),
        [](const QJsonValue& json) {
            tzset(); // the records' local times follow the zone as it is now
            QList<FileEntry> entries = listFromJson<FileEntry>(json);
            NaturalOrder().sort(entries);
            return entries;
        });
}

QFuture<QList<CleanupTarget>> EngineClient::cleanupTargets()
{
    return decodedOffThread(
        _answer({ QStringLiteral("/api/v1/cleanup/targets"), {}, std::nullopt, _limitMs(Limit::read) }),
        listFromJson<CleanupTarget>);
}

QFuture<QList<CleanupItem>> EngineClient::cleanupScan(const QString& id)
{
    return decodedOffThread(_answer({ QStringLiteral("/api/v1/cleanup/scan"), { { QStringLiteral("target"), id } },
                                std::nullopt, _limitMs(Limit::slow) }),
        listFromJson<CleanupItem>);
}

QFuture<void> EngineClient::cleanupRemove(const QString& path)
{
    QJsonObject body { { QStringLiteral("path"), path }, { QStringLiteral("permanent"), false } };
    // The content of the answer is dropped, yet it is still decoded: a status other than 200 or
    // malformed JSON fails the future.
    return decodedOffThread(_answer({ QStringLiteral("/api/v1/cleanup/remove"), {},
                                QJsonDocument(body).toJson(QJsonDocument::Compact), _limitMs(Limit::slow) }),
        [](const QJsonValue&) {});
}

QFuture<QList<DiskInfo>> EngineClient::disks()
{
    return decodedOffThread(
        _answer({ QStringLiteral("/api/v1/disks"), {}, std::nullopt, _limitMs(Limit::read) }), listFromJson<DiskInfo>);
}

} // namespace pellara

#include "moc_engine_client.cpp"
