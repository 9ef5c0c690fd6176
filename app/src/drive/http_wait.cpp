/*
 * Turns a reply's activity into awaited steps: each wait loops on waitActivity with what is left
 * of one deadline, then looks at the reply itself. waitHead stops once a status is known;
 * readWhole and readStart share readBody and differ in what happens past maxBytes. A broken
 * connection ends in an exception from throwIfBroken, while an HTTP error status is left for the
 * caller to read with statusOf.
 */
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

QCoro::Task<> waitHead(QNetworkReply* reply, int ms)
{
    const QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    while (!headIn(reply)) {
        // The head may come in just as the time runs out, so a false result is a timeout only when
        // the head is still not there.
        if (!co_await waitActivity(reply, remaining(deadline)) && !headIn(reply)) {
            reply->abort();
            throw TimeoutError();
        }
    }
    throwIfBroken(reply);
}

namespace {

[[noreturn]] void tooLong(QNetworkReply* reply)
{
    reply->abort();
    throw FormatError(QStringLiteral("o servidor mandou uma resposta grande demais"));
}

[[noreturn]] void timedOut(QNetworkReply* reply)
{
    reply->abort();
    throw TimeoutError();
}

// The body, at most `maxBytes` of it in memory at any time: more fails, or with `cut` ends
// the read there.
QCoro::Task<QByteArray> readBody(QNetworkReply* reply, int ms, qint64 maxBytes, bool cut)
{
    const QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    QByteArray body;
    for (;;) {
        if (!cut && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            tooLong(reply);
        // One byte past the limit is asked for, to tell too long from exactly full: with maxBytes
        // 10 and 8 bytes held, at most 3 are read, and 11 bytes mean too long.
        if (const qint64 n = std::min(reply->bytesAvailable(), maxBytes + 1 - body.size()); n > 0)
            body += reply->read(n);
        if (body.size() > maxBytes) {
            if (!cut)
                tooLong(reply);
            body.truncate(maxBytes);
            // Returns without throwIfBroken, which would take this abort for a timeout.
            reply->abort();
            co_return body;
        }
        if (reply->isFinished()) {
            if (reply->bytesAvailable() == 0)
                break;
            // Bytes that the capped read above left behind are taken in the next round.
            continue;
        }
        // A server that keeps sending makes each wait succeed, so the deadline is also checked
        // here.
        if (deadline.hasExpired())
            timedOut(reply);
        if (!co_await waitActivity(reply, remaining(deadline)) && !reply->isFinished())
            timedOut(reply);
    }
    throwIfBroken(reply);
    co_return body;
}

} // namespace

QCoro::Task<QByteArray> readWhole(QNetworkReply* reply, int ms, qint64 maxBytes)
{
    return readBody(reply, ms, maxBytes, false);
}

QCoro::Task<QByteArray> readStart(QNetworkReply* reply, int ms, qint64 maxBytes)
{
    return readBody(reply, ms, maxBytes, true);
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
    // A 404 passes all the tests below: its error code is 203 and the status is set.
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
