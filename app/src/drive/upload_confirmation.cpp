/*
 * Words the question in steps: lines from the plans, a heading from their number, and a shortened
 * list for display. The heading needs the count of the full list, taken before the cut.
 */
#include "drive/upload_confirmation.h"

namespace pellara::drive {

// Adoptions get no line, since no content is sent for them.
QStringList confirmLines(const QList<UploadPlan>& plans)
{
    QStringList lines;
    for (const UploadPlan& plan : plans) {
        for (const QString& path : plan.newFiles)
            lines.append(QStringLiteral("Novo: ") + path);
        for (const auto& [path, cloud] : plan.updates)
            lines.append(QStringLiteral("Alterado: ") + path);
        for (const auto& [path, cloud] : plan.moves)
            lines.append(QStringLiteral("Renomeado: ") + cloud.path + QStringLiteral(" → ") + path);
    }
    return lines;
}

QString confirmHeading(qsizetype lines)
{
    if (lines == 0)
        return QStringLiteral(
            "Hoje não há nada para enviar. A partir de agora, o que você criar, editar ou renomear sobe sozinho.");
    if (lines == 1)
        return QStringLiteral("Ao ligar, este item sobe agora:");
    return QStringLiteral("Ao ligar, estes %1 itens sobem agora:").arg(lines);
}

QStringList confirmShown(const QStringList& lines)
{
    // Exactly 200 lines are shown whole; 205 give 201 entries, the last one "… e mais 5".
    if (lines.size() <= confirmShownLines)
        return lines;
    QStringList shown = lines.mid(0, confirmShownLines);
    shown.append(QStringLiteral("… e mais %1").arg(lines.size() - confirmShownLines));
    return shown;
}

} // namespace pellara::drive
