/*
 * Runs the browser sign-in and keeps its result. login() opens a loopback listener, sends the
 * browser to the sign-in page with a challenge and a state, waits for the code, exchanges it with
 * the verifier for a token, and stores token and e-mail first in the secret store, then in the
 * cache. savedToken() and savedEmail() ask the store only for a key the cache lacks. The listener
 * in server marks a login under way until _dropServer() releases it, on success and failure alike.
 */
#include "sso_login.h"

#include "core/async.h"
#include "drive/http_wait.h"
#include "drive/secret_writer.h"
#include "drive/service_request.h"
#include "drive/service_urls.h"
#include "platform/system_layer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace pellara::drive {

SsoLogin::SsoLogin(QString accountsUrl, Opener opener)
    : accountsUrl(std::move(accountsUrl))
    , _opener(opener ? std::move(opener) : Opener([](const QUrl& url) { return systemLayer().openUrl(url); }))
{
}

SsoLogin::~SsoLogin() = default;

QHash<QString, std::optional<QString>>& SsoLogin::_cache()
{
    static QHash<QString, std::optional<QString>> cache;
    return cache;
}

void SsoLogin::_clearCache()
{
    _cache().clear();
}

// The text is longer than n: 48 bytes give 64 characters, and 16 bytes give 22 once the two "="
// are dropped.
QString SsoLogin::_random(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString SsoLogin::_challenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<QString> SsoLogin::login()
{
    const QString verifier = _random(48);
    const QString challenge = _challenge(verifier);
    const QString state = _random(16);
    if (server) // a second login ends the first
        _dropServer(server.get());
    auto listener = std::make_unique<CallbackServer>();
    if (!listener->listen())
        throw AppError(QStringLiteral("Não foi possível iniciar o login."));
    // Another login may replace server during a wait below, so after one this pointer is compared
    // with server before it is used.
    CallbackServer* waiting = listener.get();
    server = std::move(listener);
    const QString redirectUri = waiting->redirectUri();
    try {
        QUrl page = serviceUrl(accountsUrl, QStringLiteral("/entrar"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("app"), app);
        query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
        query.addQueryItem(QStringLiteral("state"), state);
        query.addQueryItem(QStringLiteral("code_challenge"), challenge);
        page.setQuery(query);
        if (!_opener(page))
            throw AppError(QStringLiteral("Não foi possível abrir o navegador."));

        const QString code = co_await waiting->waitForCode(state, timeLimitMs);
        if (server.get() == waiting)
            waiting->stopListening(); // no further callbacks once the code is in

        QNetworkRequest request
            = serviceRequest(serviceUrl(accountsUrl, QStringLiteral("/sso/native/token")), tokenTransferLimitMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The verifier is sent only here; the page got just its hash. redirect_uri repeats the one
        // the page was given.
        const QJsonObject body { { QStringLiteral("code"), code }, { QStringLiteral("code_verifier"), verifier },
            { QStringLiteral("redirect_uri"), redirectUri } };
        std::unique_ptr<QNetworkReply> reply
            = sendOnce(_http, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
        // No limit of its own: the request's transfer timeout ends a silent exchange, and
        // throwIfBroken reports it as TimeoutError.
        co_await waitHead(reply.get(), noLimit);
        const int status = statusOf(reply.get());
        if (status != 200)
            throw AppError(QStringLiteral("SSO recusou o login (%1).").arg(status));
        const QByteArray answer = co_await readWhole(reply.get(), noLimit, answerBytesLimit);
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        const QJsonValue token = document.object().value(QLatin1String("token"));
        if (!document.isObject() || !token.isString() || token.toString().isEmpty())
            throw AppError(QStringLiteral("SSO não devolveu a sessão."));
        const QJsonValue email = document.object().value(QLatin1String("email"));
        const QString emailText = email.isString() ? email.toString() : QString();
        const QString tokenText = token.toString();
        // The cache is filled only after both writes succeed, so a refused write leaves it as it
        // was.
        co_await writeSecret(sessionTokenKey, tokenText);
        co_await writeSecret(sessionEmailKey, emailText);
        _cache().insert(sessionTokenKey, token.toString());
        _cache().insert(sessionEmailKey, emailText);
        _dropServer(waiting);
        co_return token.toString();
    } catch (...) {
        _dropServer(waiting);
        throw;
    }
}

void SsoLogin::_dropServer(CallbackServer* which)
{
    // A login that ends after a newer one has taken its place must not close the newer one's
    // listener.
    if (server.get() != which)
        return;
    // Closed now; destroyed on the next turn of the event loop, since this may run inside
    // one of its own signals.
    CallbackServer* closed = server.release();
    // server is already empty here, so if close() resumes the login that was waiting, its own call
    // to _dropServer() finds no match and does nothing.
    closed->close();
    QTimer::singleShot(0, [closed] { delete closed; });
}

void SsoLogin::cancel()
{
    if (server)
        server->close();
}

QCoro::Task<> SsoLogin::logout()
{
    // Emptied before the first wait, so that a read from here on asks the store instead of
    // returning the cached token.
    _cache().clear();
    co_await deleteSecret(sessionTokenKey);
    co_await deleteSecret(sessionEmailKey);
}

QCoro::Task<std::optional<QString>> SsoLogin::_read(QString key)
{
    // An empty optional is a find too: a key known to hold nothing is not asked of the store
    // again.
    if (const auto found = _cache().constFind(key); found != _cache().constEnd())
        co_return *found;
    std::optional<QString> value;
    try {
        QFuture<std::optional<QString>> reading = systemLayer().readSecret(key);
        value = co_await settled(std::move(reading));
    } catch (...) {
        value.reset(); // a failed read counts as nothing stored
    }
    if (!_cache().contains(key)) // a login meanwhile wins
        _cache().insert(key, value);
    // Taken from the cache, not from value: when a login stored a token during the read, the
    // caller gets the new one.
    co_return _cache().value(key);
}

QCoro::Task<std::optional<QString>> SsoLogin::savedToken()
{
    std::optional<QString> value = co_await _read(sessionTokenKey);
    co_return value;
}

QCoro::Task<std::optional<QString>> SsoLogin::savedEmail()
{
    std::optional<QString> value = co_await _read(sessionEmailKey);
    co_return value;
}

} // namespace pellara::drive
