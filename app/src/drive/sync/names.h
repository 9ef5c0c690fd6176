#pragma once
// Rules that turn cloud item names into local names and name the local copies of cloud
// versions.

#include <QSet>
#include <QString>

namespace pellara::drive {

// A cloud name as a safe local file name: no "/", "\", ":" or control characters, trimmed,
// never empty, "." or "..", never the state folder, at most 200 UTF-8 bytes.
QString safeName(const QString& name);
// At most 200 UTF-8 bytes, keeping an extension of up to 20 bytes; cut at code points.
QString _limit(const QString& name);
// (base, extension): the extension runs from the last "." when that is not the first character.
std::pair<QString, QString> splitExtension(const QString& name);
// The name, else "base (n)ext" for n = 2, 3…: the first whose lower case is not in `taken`,
// which it joins.
QString uniqueName(const QString& name, QSet<QString>& taken);
// Notas/plano.pdf, 2 → Notas/plano (versão da nuvem 2).pdf; n = 1 has no number.
QString cloudCopyPath(const QString& path, int n);
// The folder part of a relative path: "a/b/c.txt" → "a/b", "c.txt" → "".
QString folderOf(const QString& path);

} // namespace pellara::drive
