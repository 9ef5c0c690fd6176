/*
 * Cuts the HTTP reply into lines as bytes arrive and emits one item per JSON line. _read handles
 * the lines of a 200 answer, and _end does a last read, reports a failure if there was one and
 * closes with finished(). The two share _pending, the bytes not yet ended by a newline, and _ok,
 * which turns false at the first bad line.
 */
#include "engine_client/size_stream.h"

#include "core/app_error.h"
#include "core/service_error_text.h"
#include "platform/network_error_text.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace pellara {

SizeStream::SizeStream(QNetworkReply* reply, QObject* parent)
    : QObject(parent)
    , _reply(reply)
{
    connect(reply, &QNetworkReply::readyRead, this, &SizeStream::_read);
    connect(reply, &QNetworkReply::finished, this, &SizeStream::_end);
}

SizeStream::~SizeStream()
{
    // Null once _end has run. The disconnect must come before abort(), which emits finished() at
    // once and would otherwise call _end on an object being destroyed.
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
}

void SizeStream::_read()
{
    // Only a 200 answer is lines of items; any other is read whole at the end.
    if (!_ok || _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    _pending += _reply->readAll();
    qsizetype start = 0;
    // Takes complete lines only: from "{a}\n{b" it handles "{a}", leaves start at 4 and keeps "{b"
    // for the next call.
    for (qsizetype end; (end = _pending.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArrayView line = QByteArrayView(_pending).sliced(start, end - start);
        if (line.isEmpty())
            continue; // the engine is still measuring
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
        try {
            if (error.error != QJsonParseError::NoError)
                throw AppError(QStringLiteral("Resposta inválida do engine: JSON malformado."));
            Q_EMIT item(SizedItem::fromJson(doc.object()));
        } catch (const AppError& e) {
            // Stops later reads, so no item follows the failure; _end then sends just finished().
            _ok = false;
            Q_EMIT failed(e.message());
            return;
        }
    }
    _pending.remove(0, start);
}

void SizeStream::_end()
{
    QNetworkReply* reply = _reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Picks up bytes not yet read when the reply finished. It may clear _ok, so the tests below
    // must come after it.
    if (_ok && status.toInt() == 200)
        _read();
    _reply = nullptr;
    reply->deleteLater();
    // No status at all means no HTTP answer came. Bytes left in _pending after a 200 mean the last
    // line never got its newline, which counts as a broken answer.
    if (!_ok) {
        // failed() already said why
    } else if (!status.isValid()) {
        Q_EMIT failed(
            QStringLiteral("Não foi possível falar com o serviço de arquivos: %1.").arg(networkErrorText(reply->error())));
    } else if (status.toInt() == 400) {
        Q_EMIT failed(QStringLiteral("Não consegui abrir essa pasta."));
    } else if (status.toInt() != 200) {
        Q_EMIT failed(serviceErrorText(status.toInt(), reply->readAll(), QStringLiteral("O serviço de arquivos")));
    } else if (reply->error() != QNetworkReply::NoError || !_pending.isEmpty()) {
        // The answer broke off before its end.
        Q_EMIT failed(
            QStringLiteral("Não foi possível falar com o serviço de arquivos: %1.").arg(networkErrorText(reply->error())));
    }
    Q_EMIT finished();
}

} // namespace pellara

#include "moc_size_stream.cpp"
