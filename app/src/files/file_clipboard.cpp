/*
 * Holds one list of paths with a cut flag, and emits changed after every set but after a remove
 * only when a listed path really went.
 */
#include "files/file_clipboard.h"

#include <QSet>

namespace pellara {

FileClipboard& FileClipboard::instance()
{
    static FileClipboard clipboard;
    return clipboard;
}

void FileClipboard::set(const QStringList& paths, bool cut)
{
    _paths = paths;
    _cut = cut;
    Q_EMIT changed();
}

void FileClipboard::remove(const QStringList& paths)
{
    const QSet<QString> gone(paths.begin(), paths.end());
    const qsizetype removed = _paths.removeIf([&](const QString& p) { return gone.contains(p); });
    if (removed > 0)
        Q_EMIT changed();
}

} // namespace pellara

#include "moc_file_clipboard.cpp"
