#pragma once
// Requests to the accounts and drive services. None follows a redirect (the session token
// would travel with it to wherever it points, plain HTTP included); each is aborted after a
// stretch without any byte moving (Qt's transfer timeout); an answer keeps at most
// readBufferBytes of unread body in memory; and a body goes out once: when its answer is
// lost, the network layer fails the reply instead of sending the request again.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pellara::drive {

inline constexpr qint64 readBufferBytes = 1 << 20;

QNetworkRequest serviceRequest(const QUrl& url, int transferLimitMs);

// Holds `reply` to readBufferBytes of unread body (sendGet and sendOnce do it).
void boundReadBuffer(QNetworkReply* reply);

std::unique_ptr<QNetworkReply> sendGet(QNetworkAccessManager& http, const QNetworkRequest& request);
// `method` with `body` (empty: none, sent as a zero length).
std::unique_ptr<QNetworkReply> sendOnce(
    QNetworkAccessManager& http, const QNetworkRequest& request, const QByteArray& method, const QByteArray& body);

// A request body that the network layer can read from its start once: it refuses every
// seek, so Qt cannot rewind it to send the request again after a lost answer; the reply
// fails instead. Subclasses give the bytes.
class OnceBody : public QIODevice {
public:
    bool isSequential() const override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace pellara::drive
