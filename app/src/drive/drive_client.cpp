/*
 * Reads folder listings and file contents from the drive service over HTTP. Both end in _fetch(),
 * which adds the session headers, waits for the answer's head and throws on any status but 200
 * before it reads the body. Listings pass through _get() on the way, which parses the JSON and
 * unwraps it. The calls are coroutines that use the client's members and its network manager, so
 * the client must outlive them.
 */
#include "drive_client.h"

#include "drive/drive_errors.h"
#include "drive/http_wait.h"
#include "drive/service_request.h"
#include "drive/service_urls.h"

#include "core/service_error_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

namespace pellara::drive {

DriveClient::DriveClient(QString token, std::optional<QString> workspaceId, QString baseUrl)
    : _token(std::move(token))
    , _workspaceId(std::move(workspaceId))
    , _baseUrl(std::move(baseUrl))
    , _http(std::make_unique<QNetworkAccessManager>())
{
}

QMap<QByteArray, QByteArray> DriveClient::_headers() const
{
    QMap<QByteArray, QByteArray> headers { { "X-Auth-Token", _token.toUtf8() } };
    // Without a workspace the header is left out altogether, not sent empty.
    if (_workspaceId)
        headers.insert("X-Workspace-ID", _workspaceId->toUtf8());
    return headers;
}

QCoro::Task<QJsonValue> DriveClient::_get(QMap<QString, QString> query) const
{
    QUrl url = serviceUrl(_baseUrl, QStringLiteral("/api/v1/items"));
    QUrlQuery q;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        q.addQueryItem(it.key(), it.value());
    url.setQuery(q);
    const QByteArray body = co_await _fetch(url, true, listingLimitBytes);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    // A success key marks an envelope, and only its data is passed on: {"success":true,"data":[]}
    // gives the empty array. Without data the value is undefined, which list() takes as an empty
    // folder. An answer without that key is returned whole.
    if (document.isObject() && document.object().contains(QLatin1String("success")))
        co_return document.object().value(QLatin1String("data"));
    co_return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QCoro::Task<QList<DriveItem>> DriveClient::list(std::optional<QString> parentId) const
{
    QMap<QString, QString> query;
    if (parentId)
        query.insert(QStringLiteral("parent_id"), *parentId);
    const QJsonValue data = co_await _get(query);
    QList<DriveItem> items;
    if (data.isUndefined() || data.isNull())
        co_return items;
    if (!data.isArray())
        throw FormatError(QStringLiteral("resposta do Drive ilegível"));
    for (const QJsonValue& value : data.toArray()) {
        // One entry that is not an object fails the whole listing, so a partial folder is never
        // returned.
        if (!value.isObject())
            throw FormatError(QStringLiteral("item do Drive ilegível"));
        items.append(DriveItem::fromJson(value.toObject()));
    }
    sortForListing(items);
    co_return items;
}

QCoro::Task<QByteArray> DriveClient::download(QString id, std::optional<qint64> declaredSize) const
{
    // The id is percent-encoded to stay one path segment: a/b becomes a%2Fb.
    const QUrl url = serviceUrl(_baseUrl,
        QStringLiteral("/api/v1/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id))
            + QStringLiteral("/download"));
    // A declared size becomes the read limit; fileBytesLimit applies only when none is given.
    QByteArray body = co_await _fetch(url, false, declaredSize.value_or(fileBytesLimit));
    co_return body;
}

QCoro::Task<QByteArray> DriveClient::_fetch(QUrl url, bool bodyInError, qint64 maxBytes) const
{
    QNetworkRequest request = serviceRequest(url, transferLimitMs);
    const auto headers = _headers();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    std::unique_ptr<QNetworkReply> reply = sendGet(*_http, request);
    co_await waitHead(reply.get(), noLimit);
    const int status = statusOf(reply.get());
    // Thrown as its own type, ahead of the general case, so callers can tell a refused session
    // from other failures.
    if (status == 401)
        throw DriveUnauthorized();
    if (status != 200) {
        // The error body is read only when the caller asked for it and the status has no redirect
        // note.
        if (bodyInError && redirectNote(status).isEmpty()) {
            // The answer's own reason, in a sentence, never its raw body.
            const QByteArray start = co_await readStart(reply.get(), noLimit, errorBytesLimit);
            throw HttpStatusError(status, serviceErrorText(status, start, QStringLiteral("O Drive")));
        }
        throw HttpStatusError(status, QStringLiteral("Drive %1").arg(status) + redirectNote(status));
    }
    QByteArray body = co_await readWhole(reply.get(), noLimit, maxBytes);
    co_return body;
}

} // namespace pellara::drive
