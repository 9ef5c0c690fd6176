/*
 * Picks the sentence to show in two stages. A short one-line text from the body's JSON is
 * preferred: it is looked up in a table of exact texts, then matched as a failed file operation,
 * and otherwise only tidied into a sentence. When the body gives no such text, the status number
 * decides alone.
 */
#include "core/service_error_text.h"

#include "common/errno_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace pellara {

namespace {

// Longer than this, a text is not a message for a person.
constexpr qsizetype maxMessage = 300;

QString sentence(QString text)
{
    text = text.trimmed();
    // Indexing the first character needs a non-empty text.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

// The C library's English text of an errno value, in Portuguese (the engine writes
// strerror's words after "open PATH: ").
QString systemTextInPortuguese(const QString& english)
{
    // A reverse lookup: strerrordesc_np ignores the locale, so the English words can be compared.
    // "No such file or directory" matches at ENOENT (2), whose number then gives the Portuguese
    // text. Unassigned numbers yield null.
    for (int error = 1; error < 256; ++error) {
        const char* known = ::strerrordesc_np(error);
        if (known && english == QLatin1String(known))
            return error == ENOTEMPTY ? QStringLiteral("A pasta não está vazia")
                                      : QString::fromUtf8(common::errnoText(error));
    }
    return english;
}

QString engineText(const QString& message)
{
    struct Known {
        const char* engine;
        const char* shown;
    };
    static const Known known[] = {
        { "path absoluto obrigatório", "O caminho precisa ser absoluto (começar com “/”)." },
        { "alvo desconhecido", "Esse alvo de limpeza não existe." },
        { "json inválido", "O pedido enviado ao serviço de arquivos estava malformado." },
        { "requisição inválida", "O pedido enviado ao serviço de arquivos estava malformado." },
        { "token inválido", "O serviço de arquivos recusou o acesso deste aplicativo." },
        { "host não permitido", "O serviço de arquivos recusou o acesso deste aplicativo." },
        { "origem não permitida", "O serviço de arquivos recusou o acesso deste aplicativo." },
    };
    for (const Known& k : known)
        if (message == QString::fromUtf8(k.engine))
            return QString::fromUtf8(k.shown);
    // "open /a/b: No such file or directory" and the like.
    static const QRegularExpression operation(QStringLiteral("^(open|remove|lstat|rename|stat) (/.*): ([^:]+)$"));
    // The path group is greedy and the last group excludes colons, so the split falls at the last
    // one: "open /a: b: Permission denied" gives the path "/a: b".
    if (const QRegularExpressionMatch m = operation.match(message); m.hasMatch()) {
        const QString verb = m.captured(1) == QLatin1String("open") ? QStringLiteral("abrir")
            : m.captured(1) == QLatin1String("remove")              ? QStringLiteral("remover")
            : m.captured(1) == QLatin1String("rename")              ? QStringLiteral("mover")
                                                                    : QStringLiteral("ler");
        // One arg() call fills all three places in a single pass, so a "%1" inside the path is not
        // replaced again.
        return QStringLiteral("Não foi possível %1 “%2”: %3.")
            .arg(verb, m.captured(2), systemTextInPortuguese(m.captured(3)));
    }
    return sentence(message);
}

QString statusText(int status, const QString& service)
{
    if (status == 401)
        return QStringLiteral("%1 pediu que você entre novamente.").arg(service);
    if (status == 403)
        return QStringLiteral("%1 recusou o acesso.").arg(service);
    if (status == 404)
        return QStringLiteral("%1 não encontrou o que foi pedido.").arg(service);
    // Must come before the test for 500 and above, which would also take 507.
    if (status == 507)
        return QStringLiteral("%1 está sem espaço.").arg(service);
    if (status >= 500)
        return QStringLiteral("%1 teve um erro interno (%2).").arg(service).arg(status);
    return QStringLiteral("%1 recusou o pedido (%2).").arg(service).arg(status);
}

} // namespace

QString serviceErrorText(int status, const QByteArray& body, const QString& service)
{
    // A body that is not a JSON object gives an empty object here, so the loop finds nothing and
    // the status decides.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject object = doc.object();
    // An "error" that is empty, not a string or rejected below does not end the search: "message"
    // is still tried.
    for (const char* key : { "error", "message" }) {
        const QString message = object.value(QLatin1String(key)).toString().trimmed();
        if (!message.isEmpty() && message.size() <= maxMessage && !message.contains(QLatin1Char('\n'))
            && !message.contains(QLatin1Char('{')))
            return engineText(message);
    }
    return statusText(status, service);
}

} // namespace pellara
