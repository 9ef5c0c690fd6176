#pragma once
// Awaiting a QNetworkReply inside a coroutine with time limits: the head of the answer, any
// activity (for streamed bodies), or the whole body. A wait that runs out aborts the reply
// and raises TimeoutError (so does Qt's transfer timeout); a broken connection raises
// NetworkError; a reply destroyed under the wait raises CanceledError.

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>

namespace pellara::drive {

inline constexpr int noLimit = -1;

// True once the reply has news (head, bytes or its end); false when `ms` passed first.
QCoro::Task<bool> waitActivity(QNetworkReply* reply, int ms);
// Until the status line and headers are in.
QCoro::Task<> waitHead(QNetworkReply* reply, int ms);
// Until the whole body is in; returns it.
QCoro::Task<QByteArray> readWhole(QNetworkReply* reply, int ms);

int statusOf(const QNetworkReply* reply);
// " (redirecionamento recusado)" for a 3xx status, else nothing: redirects are never followed
// and end as failures that name their status.
QString redirectNote(int status);
// Throws NetworkError when the connection failed or broke (not for HTTP error statuses).
void throwIfBroken(const QNetworkReply* reply);

} // namespace pellara::drive
