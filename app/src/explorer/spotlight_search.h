#pragma once
// Search by name under a folder through the system layer's file search, as listing entries.

#include "core/file_entry.h"

#include <QFuture>

namespace pellara {

inline constexpr int spotlightLimit = 500;

// At most 500 entries (the search tool's first), folders first, then names as people read
// them; paths gone before they could be read are skipped. The file-system reads run off the
// UI thread.
QFuture<QList<FileEntry>> spotlightSearch(const QString& folder, const QString& query);

// The line above search results: "12 resultados para 'pagar' em Documentos", "1 resultado …",
// "Nenhum resultado …".
QString searchSummary(qsizetype count, const QString& query, const QString& folderTitle);

// The entries of `paths` that still exist (links followed), at most `limit` of them.
QList<FileEntry> entriesOf(const QStringList& paths, int limit = spotlightLimit);

} // namespace pellara
