#pragma once
// Requests to the accounts and drive services. None follows a redirect (the session token
// would travel with it to wherever it points, plain HTTP included); each is aborted after a
// stretch without any byte moving (Qt's transfer timeout); and an answer keeps at most
// readBufferBytes of unread body in memory.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pellara::drive {

inline constexpr qint64 readBufferBytes = 1 << 20;

QNetworkRequest serviceRequest(const QUrl& url, int transferLimitMs);

// Holds `reply` to readBufferBytes of unread body (sendGet does it).
void boundReadBuffer(QNetworkReply* reply);

std::unique_ptr<QNetworkReply> sendGet(QNetworkAccessManager& http, const QNetworkRequest& request);

} // namespace pellara::drive
