/*
 * Serves a flat list of trashed items to a view, one row per item in the order received. setItems
 * swaps the whole list inside a model reset; the view then pulls each cell through data, which
 * takes its wording from text and adds icon, tooltip and alignment by column.
 */
#include "trash/widgets/trash_model.h"

#include "core/format_bytes.h"
#include "files/file_views.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QSize>

namespace pellara {

TrashModel::TrashModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // The icons are tinted with a theme colour, so a theme change refreshes the name column alone.
    // With no items there is no valid first or last index to announce.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        if (!_items.isEmpty())
            Q_EMIT dataChanged(index(0, name), index(int(_items.size()) - 1, name), { Qt::DecorationRole });
    });
}

void TrashModel::setItems(QList<TrashedItem> items)
{
    // The reset invalidates the view's indexes and selection, so row numbers taken before it must
    // not be used afterwards.
    beginResetModel();
    _items = std::move(items);
    endResetModel();
}

int TrashModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; returning the count there would make a
    // tree view see rows nested in every row.
    return parent.isValid() ? 0 : int(_items.size());
}

int TrashModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::columns;
}

QString TrashModel::text(const TrashedItem& item, int column)
{
    switch (column) {
    case name:
        return item.name();
    case folder:
        return item.originalFolder();
    case deleted:
        return item.deletedAt.isValid() ? formatDate(item.deletedAt) : QStringLiteral("--");
    case size:
        // A real folder of size 0 shows "--", while an empty file or a link of size 0 still goes
        // through formatBytes.
        return item.isDir && !item.isLink && item.size == 0 ? QStringLiteral("--") : formatBytes(item.size);
    default:
        return {};
    }
}

QVariant TrashModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const TrashedItem& item = _items.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return text(item, index.column());
    if (role == Qt::SizeHintRole && index.column() == name) // row height; the name column stretches
        return QSize(-1, 30);
    if (role == Qt::ToolTipRole && index.column() == folder)
        return item.originalPath;
    if (role == Qt::TextAlignmentRole && index.column() == size)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == name) {
        // The link test comes first, so an item that is both a link and a folder gets the link
        // icon.
        const QString icon = item.isLink ? QStringLiteral("link")
            : item.isDir                 ? QStringLiteral("folder")
                                         : QStringLiteral("description");
        return materialIcon(icon, Theme::instance().scheme().onSurfaceVariant, 18);
    }
    return {};
}

QVariant TrashModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case name:
        return QStringLiteral("Nome");
    case folder:
        return QStringLiteral("Pasta original");
    case deleted:
        return QStringLiteral("Excluído em");
    case size:
        return QStringLiteral("Tamanho");
    default:
        return {};
    }
}

} // namespace pellara

#include "moc_trash_model.cpp"
