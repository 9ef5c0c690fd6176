/*
 * Serves a flat list of file entries to Qt views and tells them as little as possible when it
 * changes. setEntries compares the old and new lists by path and picks one signal: a run inserted,
 * a run removed, the same rows with new details, or a reset. data then answers per row from the
 * stored list, taking tree state from the two callbacks and result folders from the search root.
 */
#include "files/entry_model.h"

#include "core/format_bytes.h"
#include "files/file_views.h"

namespace pellara {

void EntryModel::setEntries(const QList<FileEntry>& entries)
{
    const qsizetype oldSize = _entries.size();
    const qsizetype newSize = entries.size();
    qsizetype prefix = 0;
    const qsizetype shortest = std::min(oldSize, newSize);
    while (prefix < shortest && _entries.at(prefix).path == entries.at(prefix).path)
        ++prefix;
    // Stopping at shortest - prefix keeps a row from counting in both runs. From [a] to [a, a] the
    // prefix is 1, so the suffix stays 0 and row 1 is the inserted one.
    qsizetype suffix = 0;
    while (
        suffix < shortest - prefix && _entries.at(oldSize - 1 - suffix).path == entries.at(newSize - 1 - suffix).path)
        ++suffix;

    // With rows left over on both sides, the change is not a single insertion or removal. From [a,
    // b, c] to [a, x, b, c], prefix 1 and suffix 2 leave nothing of the old list, so row 1 is
    // inserted.
    if (oldSize == 0 || newSize == 0 || (oldSize - prefix - suffix > 0 && newSize - prefix - suffix > 0)) {
        beginResetModel();
        _entries = entries;
        endResetModel();
        return;
    }
    if (newSize > oldSize) {
        beginInsertRows({}, int(prefix), int(prefix + (newSize - oldSize) - 1));
        _entries = entries;
        endInsertRows();
    } else if (newSize < oldSize) {
        beginRemoveRows({}, int(prefix), int(prefix + (oldSize - newSize) - 1));
        _entries = entries;
        endRemoveRows();
    } else {
        // The paths are all the same here, but sizes or dates may differ, so every row is
        // announced.
        _entries = entries;
        if (newSize > 0)
            Q_EMIT dataChanged(index(0), index(int(newSize - 1)));
    }
}

void EntryModel::setSearchRoot(std::optional<QString> root)
{
    if (root == _searchRoot)
        return;
    // The root feeds both FolderRole and the accessible text, so each row is announced for all
    // roles.
    _searchRoot = std::move(root);
    if (!_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_entries.size() - 1)));
}

void EntryModel::pictureChanged(int row)
{
    if (row < 0 || row >= _entries.size())
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, { Qt::DecorationRole });
}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children; counting rows under a valid parent would make it look like a tree.
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    const FileEntry& e = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.name;
    case Qt::AccessibleTextRole: {
        // One row as a screen reader reads it: name, kind, size and date.
        QStringList parts { e.name };
        if (const QString folder = _searchRoot ? folderWithin(*_searchRoot, e.path) : QString(); !folder.isEmpty())
            parts << QStringLiteral("em %1").arg(folder);
        parts << kindOf(e);
        if (!e.isDir)
            parts << formatBytes(e.size);
        if (e.modified.isValid())
            parts << formatDate(e.modified);
        return parts.join(QStringLiteral(", "));
    }
    case Qt::ToolTipRole:
    case PathRole:
        return e.path;
    case FolderRole:
        return _searchRoot ? folderWithin(*_searchRoot, e.path) : QString();
    case DepthRole:
        return _depth ? _depth(e) : 0;
    case OpenRole:
        return _open ? _open(e) : false;
    default:
        return {};
    }
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const
{
    // Selectable so the chosen entries read as selected; the views take no selection input.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace pellara

#include "moc_entry_model.cpp"
