/*
 * Fetches the account's workspaces with one authenticated GET and turns the JSON array into
 * records; a wrong status or shape is thrown as an exception.
 */
#include "workspaces.h"

#include "drive/drive_errors.h"
#include "drive/http_wait.h"
#include "drive/service_request.h"
#include "drive/service_urls.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkReply>

namespace pellara::drive {

QCoro::Task<QList<DriveWorkspace>> fetchWorkspaces(QNetworkAccessManager& http, QString accountsUrl, QString token)
{
    constexpr int limitMs = 15000;
    const QDeadlineTimer deadline(limitMs);
    QNetworkRequest request = serviceRequest(serviceUrl(accountsUrl, QStringLiteral("/sso/workspaces")), limitMs);
    request.setRawHeader("X-Auth-Token", token.toUtf8());
    std::unique_ptr<QNetworkReply> reply = sendGet(http, request);
    co_await waitHead(reply.get(), limitMs);
    const int status = statusOf(reply.get());
    if (status != 200)
        throw HttpStatusError(status, QStringLiteral("o SSO respondeu %1").arg(status) + redirectNote(status));
    // The body gets only what the head left of the shared limit: after 4000 ms of waiting, 11000
    // remain.
    const QByteArray body
        = co_await readWhole(reply.get(), int(std::max<qint64>(0, deadline.remainingTime())), answerBytesLimit);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Invalid JSON yields a null document, so this one test catches both unparsable text and a
    // non-array.
    if (!document.isArray())
        throw FormatError(QStringLiteral("lista de workspaces ilegível"));
    co_return workspacesFrom(document.array());
}

} // namespace pellara::drive
