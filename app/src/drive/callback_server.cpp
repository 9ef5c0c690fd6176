/*
 * Runs a tiny HTTP listener on the loopback address that hands the code of a browser callback to a
 * waiting coroutine. Call listen() before redirectUri(), then waitForCode(), which sets the state
 * that _serve compares with. Sockets pass from _accept to _serve, which answers one request per
 * connection. A valid code, the expiry and close() each record their result and then start _wake,
 * the timer on which the waiter sleeps.
 */
#include "callback_server.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

namespace pellara::drive {

namespace {

const char* const validPage
    = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pellara Explorer</title></head>"
      "<body style=\"font-family: sans-serif; text-align: center; margin-top: 15%\">"
      "<h1>Login concluído.</h1><p>Pode fechar esta aba e voltar ao Pellara Explorer.</p>"
      "</body></html>";
const char* const invalidPage
    = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pellara Explorer</title></head>"
      "<body style=\"font-family: sans-serif\"><p>Login inválido.</p></body></html>";

QByteArray answer(int status, const QByteArray& reason, const QByteArray& body, bool html)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (html)
        out += "Content-Type: text/html; charset=utf-8\r\n";
    // The length is counted in bytes, not characters, as HTTP requires; an accented letter in the
    // UTF-8 pages counts as two.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

} // namespace

CallbackServer::CallbackServer()
{
    _wake.setSingleShot(true);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { _accept(); });
}

CallbackServer::~CallbackServer()
{
    close();
}

bool CallbackServer::listen()
{
    return _server.listen(QHostAddress::LocalHost, 0);
}

quint16 CallbackServer::port() const
{
    // Zero while the server is not listening, so redirectUri() is usable only between a successful
    // listen() and the closing of the server.
    return _server.serverPort();
}

QString CallbackServer::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/callback").arg(port());
}

void CallbackServer::close()
{
    _server.close();
    // Emptying the member first means a second call, such as the destructor's, finds no sockets.
    // An entry is null when its connection has ended and the socket was deleted.
    for (const QPointer<QTcpSocket>& socket : std::exchange(_sockets, {})) {
        if (!socket)
            continue;
        if (socket->property("answered").toBool()) {
            socket->setParent(nullptr); // outlives the listener until its answer is out
            socket->disconnectFromHost();
            // If the disconnect is already complete, no further disconnected signal will come to
            // delete the socket.
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->deleteLater();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    if (!_closed) {
        _closed = true;
        _wake.start(0);
    }
}

void CallbackServer::_accept()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        _sockets.append(socket);
        // The timer is the socket's child and dies with it. It keeps running after an answer, so
        // its 10 seconds bound the whole connection.
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        QObject::connect(limit, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        limit->start(readLimitMs);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _serve(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CallbackServer::_serve(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // Peeking leaves a partial head in the buffer, so the next readyRead sees it from the start.
    // The extra byte tells a head over the limit from one of exactly 16384 bytes.
    const QByteArray head = socket->peek(headLimitBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > headLimitBytes) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    socket->read(end + 4);
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // "GET /callback?state=s&code=c HTTP/1.1" splits into three parts. Another count gives an
    // empty URL, whose path is answered with 404.
    const QUrl target = requestLine.size() == 3 ? QUrl(QString::fromLatin1(requestLine[1])) : QUrl();
    QByteArray reply;
    if (target.path() != QLatin1String("/callback")) {
        reply = answer(404, "Not Found", {}, false);
    } else {
        const QUrlQuery query(target);
        const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        // The first valid code wins. Until waitForCode() has set a state, callbacks are refused,
        // even one whose state is empty too.
        const bool valid = !_code && !_closed && !_state.isEmpty() && state == _state && !code.isEmpty();
        reply = valid ? answer(200, "OK", validPage, true) : answer(400, "Bad Request", invalidPage, true);
        if (valid) {
            _code = code;
            // The zero timer resumes the waiter from the event loop, after the reply below has
            // been queued.
            _wake.start(0);
        }
    }
    socket->write(reply);
    socket->disconnectFromHost();
}

QCoro::Task<QString> CallbackServer::waitForCode(QString state, int limitMs)
{
    _state = std::move(state);
    QTimer expiry;
    expiry.setSingleShot(true);
    bool expired = false;
    QObject::connect(&expiry, &QTimer::timeout, &_wake, [&] {
        expired = true;
        _wake.start(0);
    });
    expiry.start(limitMs);
    while (!_code && !_closed && !expired)
        co_await nextTimeout(_wake);
    // A received code takes precedence over expiry and closing, and closing over expiry.
    if (_code)
        co_return *_code;
    if (expired && !_closed)
        throw AppError(QStringLiteral("Login expirou."));
    throw AppError(QStringLiteral("Login cancelado."));
}

} // namespace pellara::drive
