/*
 * Keeps the selected paths twice, as a list for order and a set for fast lookup, and both must
 * change together. click() and set() also place the anchor that a later range starts from. The
 * current rows are not stored here: callers pass them in, and paths are matched against them.
 */
#include "files/file_selection.h"

namespace pellara {

static qsizetype positionOf(const QList<FileEntry>& list, const QString& path)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).path == path)
            return i;
    return -1;
}

void FileSelection::_assign(QStringList paths)
{
    _paths = std::move(paths);
    _set = QSet<QString>(_paths.cbegin(), _paths.cend());
}

void FileSelection::click(const QList<FileEntry>& list, const FileEntry& entry, bool range, bool toggle)
{
    _lastClicked = entry;
    // Stays -1 without a range request or an anchor found in this list, and the click then toggles
    // or selects alone. With the anchor at row 5, a click on row 2 selects rows 2 to 5 and leaves
    // the anchor for the next range.
    const qsizetype a = range && _anchor ? positionOf(list, *_anchor) : -1;
    if (a >= 0) {
        qsizetype b = positionOf(list, entry.path);
        if (b < 0)
            b = a;
        QStringList paths;
        for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
            paths.append(list.at(i).path);
        _assign(std::move(paths));
    } else if (toggle) {
        if (_set.remove(entry.path))
            _paths.removeOne(entry.path);
        else {
            _set.insert(entry.path);
            _paths.append(entry.path);
        }
        _anchor = entry.path;
    } else {
        _assign({ entry.path });
        _anchor = entry.path;
    }
    Q_EMIT changed();
}

void FileSelection::set(const QStringList& paths)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& p : paths)
        if (!seen.contains(p)) {
            seen.insert(p);
            unique.append(p);
        }
    // Read before unique is moved into _assign().
    _anchor = unique.isEmpty() ? std::nullopt : std::optional<QString>(unique.last());
    _assign(std::move(unique));
    Q_EMIT changed();
}

void FileSelection::clear()
{
    _paths.clear();
    _set.clear();
    _anchor.reset();
    _lastClicked.reset();
    Q_EMIT changed();
}

QList<FileEntry> FileSelection::of(const QList<FileEntry>& list) const
{
    QList<FileEntry> out;
    if (_set.isEmpty())
        return out;
    for (const FileEntry& e : list)
        if (_set.contains(e.path))
            out.append(e);
    return out;
}

std::optional<FileEntry> FileSelection::single(const QList<FileEntry>& list) const
{
    const QList<FileEntry> chosen = of(list);
    if (chosen.size() == 1)
        return chosen.first();
    // The selected path may be absent from the list; the entry kept from the last click then
    // serves, provided its path is still the selected one, since set() leaves _lastClicked as it
    // was.
    if (_paths.size() == 1 && _lastClicked && _lastClicked->path == _paths.first())
        return _lastClicked;
    return std::nullopt;
}

} // namespace pellara

#include "moc_file_selection.cpp"
