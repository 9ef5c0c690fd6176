#pragma once
// Waiting inside a coroutine for a QNetworkReply to show any sign of life, with a time limit:
// the step that streamed reads (the drive's bodies, the update's archive) are built on.

#include <QCoroTask>

class QNetworkReply;

namespace pellara {

// True once the reply has news (its head, bytes or its end); false when `ms` passed first
// (-1: no limit). A reply destroyed under the wait raises CanceledError.
QCoro::Task<bool> waitActivity(QNetworkReply* reply, int ms);

} // namespace pellara
