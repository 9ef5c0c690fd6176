/*
 * The reply's signals and the deadline all end in one single-shot timer, so the coroutine waits on
 * that timer alone and then tells the two apart by a flag.
 */
#include "platform/reply_activity.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace pellara {

QCoro::Task<bool> waitActivity(QNetworkReply* reply, int ms)
{
    // Signals for earlier news are already spent, so waiting for them could last until the
    // deadline.
    if (reply->isFinished() || reply->bytesAvailable() > 0)
        co_return true;
    QPointer guard(reply);
    QTimer wake;
    wake.setSingleShot(true);
    bool active = false;
    const auto woken = [&] {
        active = true;
        wake.start(0);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &wake, woken);
    QObject::connect(reply, &QIODevice::readyRead, &wake, woken);
    QObject::connect(reply, &QNetworkReply::finished, &wake, woken);
    QObject::connect(reply, &QObject::destroyed, &wake, woken);
    if (ms >= 0)
        wake.start(ms);
    co_await nextTimeout(wake);
    if (!guard)
        throw CanceledError();
    co_return active;
}

} // namespace pellara
