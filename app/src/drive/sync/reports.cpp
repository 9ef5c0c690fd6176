/*
 * Turns the results of a sync or an upload into one line of Portuguese text. Both summaries gather
 * their pieces through part, which leaves out zero counts, and join them with commas.
 */
#include "reports.h"

namespace pellara::drive {

namespace {

void part(QStringList& parts, qsizetype count, const char* text)
{
    if (count > 0)
        parts.append(QString::number(count) + QString::fromUtf8(text));
}

} // namespace

QString SyncReport::summary() const
{
    QStringList parts;
    part(parts, downloaded, " baixado(s)");
    part(parts, moved, " movido(s)");
    part(parts, alreadyThere, " já na pasta");
    part(parts, conflicts.size(), " em conflito");
    part(parts, localEdits.size(), " alterado(s) só aqui (não enviados)");
    part(parts, outsideCloud.size(), " fora da nuvem (mantidos aqui)");
    part(parts, failures.size(), " falha(s)");
    part(parts, forbidden.size(), " workspace(s) sem acesso");
    const QString body
        = parts.isEmpty() ? QStringLiteral("nenhum arquivo para baixar") : parts.join(QStringLiteral(", "));
    // An interruption outranks failures: a run that was stopped and also failed is reported as
    // interrupted.
    if (stopped)
        return QStringLiteral("Sincronização interrompida: ") + body;
    if (failed())
        return QStringLiteral("Sincronização incompleta: ") + body;
    return QStringLiteral("Download da nuvem concluído: ") + body;
}

// Empty when nothing was sent, changed or failed. Two sent and one renamed give "2 enviado(s), 1
// renomeado(s) na nuvem".
QString UploadReport::summary() const
{
    QStringList parts;
    part(parts, sent, " enviado(s)");
    part(parts, updated, " atualizado(s) na nuvem");
    part(parts, renamed, " renomeado(s) na nuvem");
    // Only the first failure is quoted; the count covers the rest.
    if (!failures.isEmpty())
        parts.append(QString::number(failures.size()) + QStringLiteral(" falha(s) ao enviar: ") + failures.first());
    return parts.join(QStringLiteral(", "));
}

} // namespace pellara::drive
