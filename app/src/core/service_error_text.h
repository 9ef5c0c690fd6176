#pragma once
// The sentence shown for an error answer of the engine or of a service, so that no screen
// shows a raw body: `{"error":"path absoluto obrigatório"}` becomes "O caminho precisa ser
// absoluto (começar com “/”)."

#include <QByteArray>
#include <QString>

namespace pellara {

// From the body's JSON "error" (or "message") text: the engine's known texts in the user's
// words, "open PATH: <system text>" with the system text in Portuguese, any other short
// line as it is (ended with a period). Without such a text (not JSON, HTML, empty, too
// long), a sentence for the status naming `service` ("O serviço de arquivos", "O Drive").
QString serviceErrorText(int status, const QByteArray& body, const QString& service);

} // namespace pellara
