#pragma once
// Awaiting a QNetworkReply inside a coroutine with time limits: the head of the answer, any
// activity (for streamed bodies), or the whole body up to a size. A wait that runs out
// aborts the reply and raises TimeoutError (so does Qt's transfer timeout); a broken
// connection raises NetworkError; a reply destroyed under the wait raises CanceledError.

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>

#include "platform/reply_activity.h"

namespace pellara::drive {

inline constexpr int noLimit = -1;

// The most of a body read whole that may be held in memory.
inline constexpr qint64 listingBytesLimit = 64 << 20; // a folder's items, the AI exclusions
inline constexpr qint64 answerBytesLimit = 1 << 20; // workspaces, the session, a write's answer
inline constexpr qint64 errorBytesLimit = 64 << 10; // what is read of a failure's body

using pellara::waitActivity; // true once the reply has news; false when `ms` passed first
// Until the status line and headers are in.
QCoro::Task<> waitHead(QNetworkReply* reply, int ms);
// Until the whole body is in; returns it. A body longer than `maxBytes` (declared or as it
// arrives) aborts the reply and raises FormatError.
QCoro::Task<QByteArray> readWhole(QNetworkReply* reply, int ms, qint64 maxBytes);
// The body up to `maxBytes`; the rest is not read (the reply is aborted).
QCoro::Task<QByteArray> readStart(QNetworkReply* reply, int ms, qint64 maxBytes);

int statusOf(const QNetworkReply* reply);
// " (redirecionamento recusado)" for a 3xx status, else nothing: redirects are never followed
// and end as failures that name their status.
QString redirectNote(int status);
// Throws NetworkError when the connection failed or broke (not for HTTP error statuses).
void throwIfBroken(const QNetworkReply* reply);

} // namespace pellara::drive
