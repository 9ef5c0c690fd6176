/*
 * Holds one folder's entries for list views, announcing each change to them before and after it is
 * made, and turns names into text fit for a single line.
 */
#include "remote/entry_list_model.h"

#include "core/natural_order.h"

#include <algorithm>

namespace pellara {

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayName(_entries.at(index.row()).name);
    return {};
}

void EntryListModel::reset(QList<Entry> entries)
{
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

void EntryListModel::insertBySize(const Entry& entry)
{
    // The entries must already be in largest-first order for this search. It finds the first
    // smaller entry, so adding size 5 to 9, 5, 2 gives row 2.
    const auto at = std::upper_bound(
        _entries.begin(), _entries.end(), entry, [](const Entry& a, const Entry& b) { return a.size > b.size; });
    const int row = int(at - _entries.begin());
    beginInsertRows({}, row, row);
    _entries.insert(row, entry);
    endInsertRows();
}

void sortForListing(QList<Entry>& entries)
{
    NaturalOrder().sort(entries, [](const Entry& e) { return e.isDir; }, [](const Entry& e) -> const QString& { return e.name; });
}

QString displayName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Covers 0 to 31 and 127 to 159; one character replaces one, so the length stays the same.
        if (u < 32 || (u >= 127 && u < 160))
            c = QLatin1Char('?');
    }
    return out;
}

} // namespace pellara

#include "moc_entry_list_model.cpp"
