#pragma once
// Small rules of the file views: date and kind texts, kind icons, hidden entries,
// nesting of chosen paths, and the folders shown left of the current one in columns.

#include "core/file_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pellara {

// dd/MM/yyyy HH:mm in local time; the year is not padded.
QString formatDate(const QDateTime& time);
// "Pasta", "Arquivo EXT" or "Arquivo".
QString kindOf(const FileEntry& entry);
bool isPdf(const FileEntry& entry);

enum class FileIcon { folder, pdf, image, archive, installer, document };
FileIcon iconFor(const FileEntry& entry);

// A name beginning with ".".
bool isHidden(const FileEntry& entry);
QList<FileEntry> withoutHidden(const QList<FileEntry>& entries);

// The entries less those lying inside another listed folder.
QList<FileEntry> withoutNested(const QList<FileEntry>& entries);

// Folders from root (or "/" when path is outside root) down to the parent of path.
QStringList ancestorsOf(const QString& root, const QString& path);

// The folder of a search result as shown beside its name: relative to the searched `root`
// ("Projetos/2026"), empty for what lies in `root` itself.
QString folderWithin(const QString& root, const QString& path);

// The status line of a choice of several: "3 selecionados · 4.2 MB" (the size of the files
// among them), "2 selecionados" for folders alone; empty for one entry or none.
QString selectionSummary(const QList<FileEntry>& chosen);

// What a double click on an entry does.
enum class OpenTarget { imageViewer, quickLook, open };
OpenTarget openTargetOf(const FileEntry& entry);

} // namespace pellara
