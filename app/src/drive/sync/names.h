#pragma once
// Rules that turn cloud item names into local names and name the local copies of cloud
// versions. Names are exact (case-sensitive), as on a Linux disk.

#include <QSet>
#include <QString>

namespace pellara::drive {

// A cloud name as a local file name, changed only where this disk cannot hold it: "/" and
// NUL become "_", "", "." and ".." become "_", the state folder's name gets "_" in front, and
// a name longer than a file name may be is cut to 200 UTF-8 bytes.
QString safeName(const QString& name);
// A name of at most 255 UTF-8 bytes unchanged; a longer one cut to 200, keeping an extension
// of up to 20 bytes; cut at code points.
QString _limit(const QString& name);
// (base, extension): the extension runs from the last "." when that is not the first character.
std::pair<QString, QString> splitExtension(const QString& name);
// The name, else "base (n)ext" for n = 2, 3…: the first not in `taken`, which it joins.
QString uniqueName(const QString& name, QSet<QString>& taken);
// Whether `segment` is `name` or one of its numbered forms "base (n)ext", n ≥ 2.
bool isFormOf(const QString& segment, const QString& name);
// Notas/plano.pdf, 2 → Notas/plano (versão da nuvem 2).pdf; n = 1 has no number. The base is
// cut when the name would pass 255 UTF-8 bytes.
QString cloudCopyPath(const QString& path, int n);
// The folder part of a relative path: "a/b/c.txt" → "a/b", "c.txt" → "".
QString folderOf(const QString& path);
// The last segment of a relative path: "a/b/c.txt" → "c.txt".
QString lastSegment(const QString& path);

} // namespace pellara::drive
