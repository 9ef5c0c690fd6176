#pragma once
// The sign-in's loopback listener: serves "/callback" until a request carries the expected
// `state` and a `code`. Other paths get 404, a wrong or incomplete callback the "Login
// inválido." page. Each connection has a bounded time and size to send its request head.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace pellara::drive {

class CallbackServer {
public:
    static constexpr int readLimitMs = 10000;
    static constexpr qsizetype headLimitBytes = 16 * 1024;

    CallbackServer();
    ~CallbackServer();

    // On 127.0.0.1 with a port the system chooses; false when that fails.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:PORT/callback".
    QString redirectUri() const;

    // The code of the first valid callback. Fails with "Login expirou." after `limitMs` and
    // with "Login cancelado." once close() was called.
    QCoro::Task<QString> waitForCode(QString state, int limitMs);
    // Takes no more connections; those open stay.
    void stopListening() { _server.close(); }
    // Stops listening and closes every open connection (an answer already written is still
    // delivered).
    void close();

private:
    void _accept();
    void _serve(QTcpSocket* socket);

    QTcpServer _server;
    QList<QPointer<QTcpSocket>> _sockets;
    QString _state;
    std::optional<QString> _code;
    bool _closed = false;
    QTimer _wake;
};

} // namespace pellara::drive
