#include "service_request.h"

namespace pellara::drive {

QNetworkRequest serviceRequest(const QUrl& url, int transferLimitMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferLimitMs);
    return request;
}

void boundReadBuffer(QNetworkReply* reply)
{
    reply->setReadBufferSize(readBufferBytes);
    // A request with a body starts on the next turn of the event loop, and a limit set before
    // that never reaches the network thread (which then reads all the server sends): set it
    // again once the request has started.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readBufferBytes); }, Qt::QueuedConnection);
}

std::unique_ptr<QNetworkReply> sendGet(QNetworkAccessManager& http, const QNetworkRequest& request)
{
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    boundReadBuffer(reply.get());
    return reply;
}

} // namespace pellara::drive
