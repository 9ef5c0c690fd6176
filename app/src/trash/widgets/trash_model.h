#pragma once
// The Trash page's table: name (with its kind's icon), original folder, date of deletion and
// size of each item, in the state's order.

#include "platform/system_trash.h"

#include <QAbstractTableModel>
#include <QList>

namespace pellara {

class TrashModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, folder, deleted, size, columns };

    explicit TrashModel(QObject* parent = nullptr);
    void setItems(QList<TrashedItem> items);
    const TrashedItem& item(int row) const { return _items.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The texts of a row, as shown.
    static QString text(const TrashedItem& item, int column);

private:
    QList<TrashedItem> _items;
};

} // namespace pellara
