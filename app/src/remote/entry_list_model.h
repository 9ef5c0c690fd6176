#pragma once
// The items of one remote or measured folder as a list model, so views build rows only as
// they are painted (a folder of 50,000 entries costs nothing until scrolled).

#include "remote/entry.h"

#include <QAbstractListModel>
#include <QList>

namespace pellara {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the name with line feeds and other control characters shown as "?".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Entry>& entries() const { return _entries; }
    const Entry& at(int row) const { return _entries.at(row); }
    qsizetype size() const { return _entries.size(); }

    // Replaces everything (one reset).
    void reset(QList<Entry> entries);
    // Adds one entry at its place in largest-first order, after the entries of the same
    // size (one ranged insert).
    void insertBySize(const Entry& entry);

private:
    QList<Entry> _entries;
};

// Folders first, then names as people read them (core/natural_order.h).
void sortForListing(QList<Entry>& entries);

// The name as one line for display: control characters (line feeds included) as "?".
QString displayName(const QString& name);

} // namespace pellara
