#include "remote/entry_list_model.h"

#include <algorithm>

namespace pellara {

int EntryListModel::rowCount(const QModelIndex& parent) const
{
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
    const auto at = std::upper_bound(
        _entries.begin(), _entries.end(), entry, [](const Entry& a, const Entry& b) { return a.size > b.size; });
    const int row = int(at - _entries.begin());
    beginInsertRows({}, row, row);
    _entries.insert(row, entry);
    endInsertRows();
}

void sortForListing(QList<Entry>& entries)
{
    // Lower-case keys computed once: 50,000 names sort without re-folding each comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        keys.append({ entries.at(i).name.toLower(), i });
    std::stable_sort(keys.begin(), keys.end(), [&entries](const auto& a, const auto& b) {
        const bool aDir = entries.at(a.second).isDir;
        const bool bDir = entries.at(b.second).isDir;
        if (aDir != bDir)
            return aDir;
        return a.first < b.first;
    });
    QList<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.append(std::move(entries[key.second]));
    entries = std::move(sorted);
}

QString displayName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u < 160))
            c = QLatin1Char('?');
    }
    return out;
}

} // namespace pellara

#include "moc_entry_list_model.cpp"
