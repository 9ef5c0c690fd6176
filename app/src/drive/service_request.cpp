#include "service_request.h"

#include <algorithm>
#include <cstring>

namespace pellara::drive {

namespace {

// Bytes held in memory, handed out once.
class OnceBytes : public OnceBody {
public:
    explicit OnceBytes(QByteArray bytes)
        : _bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return _bytes.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, _bytes.size() - _at);
        std::memcpy(data, _bytes.constData() + _at, size_t(n));
        _at += n;
        return n;
    }

private:
    QByteArray _bytes;
    qint64 _at = 0;
};

} // namespace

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

std::unique_ptr<QNetworkReply> sendOnce(
    QNetworkAccessManager& http, const QNetworkRequest& request, const QByteArray& method, const QByteArray& body)
{
    auto* device = new OnceBytes(body);
    std::unique_ptr<QNetworkReply> reply(http.sendCustomRequest(request, method, device));
    device->setParent(reply.get());
    boundReadBuffer(reply.get());
    return reply;
}

} // namespace pellara::drive
