#pragma once
// The engine's streamed answer of the sizes route: each item of a folder as soon as the
// engine has measured it. Made by EngineClient::sizes; destroying it ends the request (and
// so the engine's walk).

#include "engine_client/route_records.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

namespace pellara {

class SizeStream : public QObject {
    Q_OBJECT
public:
    // Reads `reply` (taken over) as its lines arrive.
    explicit SizeStream(QNetworkReply* reply, QObject* parent = nullptr);
    ~SizeStream() override;

Q_SIGNALS:
    void item(const SizedItem& item);
    // The folder could not be read ("Não consegui abrir essa pasta.") or the engine could
    // not be reached or broke off; a message for the user. Followed by finished().
    void failed(const QString& message);
    // After the last item or after failed. Never once the stream is destroyed.
    void finished();

private:
    void _read();
    void _end();

    QPointer<QNetworkReply> _reply;
    QByteArray _pending;
    bool _ok = true;
};

} // namespace pellara
