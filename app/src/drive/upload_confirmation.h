#pragma once
// The texts of the question asked before uploads are switched on, built from the plans:
// one line per file that would go up, a heading that counts them, and the shown lines cut
// at 200.

#include "drive/sync/upload_run.h"

#include <QStringList>

namespace pellara::drive {

inline constexpr int confirmShownLines = 200;

// "Novo: …", "Alterado: …", "Renomeado: old → new", plan by plan.
QStringList confirmLines(const QList<UploadPlan>& plans);
QString confirmHeading(qsizetype lines);
// The first 200 lines, then "… e mais N" when there are more.
QStringList confirmShown(const QStringList& lines);

} // namespace pellara::drive
