#include "http_wait.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "platform/network_error_text.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace pellara::drive {

namespace {

bool headIn(const QNetworkReply* reply)
{
    return reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int remaining(const QDeadlineTimer& deadline)
{
    return deadline.isForever() ? noLimit : int(std::max<qint64>(0, deadline.remainingTime()));
}

} // namespace

QCoro::Task<bool> waitActivity(QNetworkReply* reply, int ms)
{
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

QCoro::Task<> waitHead(QNetworkReply* reply, int ms)
{
    const QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    while (!headIn(reply)) {
        if (!co_await waitActivity(reply, remaining(deadline)) && !headIn(reply)) {
            reply->abort();
            throw TimeoutError();
        }
    }
    throwIfBroken(reply);
}

QCoro::Task<QByteArray> readWhole(QNetworkReply* reply, int ms)
{
    if (!reply->isFinished()) {
        QPointer guard(reply);
        QTimer wake;
        wake.setSingleShot(true);
        bool ended = false;
        QObject::connect(reply, &QNetworkReply::finished, &wake, [&] {
            ended = true;
            wake.start(0);
        });
        QObject::connect(reply, &QObject::destroyed, &wake, [&] { wake.start(0); });
        if (ms >= 0)
            wake.start(ms);
        co_await nextTimeout(wake);
        if (!guard)
            throw CanceledError();
        if (!ended && !reply->isFinished()) {
            reply->abort();
            throw TimeoutError();
        }
    }
    throwIfBroken(reply);
    co_return reply->readAll();
}

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString redirectNote(int status)
{
    return status >= 300 && status <= 399 ? QStringLiteral(" (redirecionamento recusado)") : QString();
}

void throwIfBroken(const QNetworkReply* reply)
{
    const auto error = reply->error();
    if (error == QNetworkReply::NoError)
        return;
    // Qt's transfer timeout aborts the reply: cancelled.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        throw TimeoutError();
    // Codes below 200 are the connection's own failures; the others follow an HTTP status.
    if (int(error) < 200 || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw NetworkError(QStringLiteral("falha de conexão com o servidor (") + networkErrorText(error) + QLatin1Char(')'));
}

} // namespace pellara::drive
