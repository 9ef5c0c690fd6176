#pragma once
// Parsed CSV rows as a table: as many columns as the longest row, the first row as a
// semibold header, cells at most 260 wide and 3 lines, scrolling both ways.

#include <QAbstractTableModel>
#include <QTableView>

namespace pellara {

class CsvTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CsvTableModel(QList<QStringList> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The cell's text; empty for the padding of a short row.
    QString cell(int row, int column) const;

private:
    QList<QStringList> _rows;
    int _columns = 0;
};

class CsvTable : public QWidget {
    Q_OBJECT
public:
    explicit CsvTable(QList<QStringList> rows, QWidget* parent = nullptr);

    // Null when there are no rows ("Arquivo vazio" is shown).
    QTableView* table() const { return _table; }
    CsvTableModel* model() const { return _model; }

private:
    QTableView* _table = nullptr;
    CsvTableModel* _model = nullptr;
};

} // namespace pellara
