#pragma once
// A text shown as monospaced lines in a lazily drawn list: one row per line, long lines cut
// at 2000 characters, YAML files with dimmed comments and keys in the primary colour.

#include <QAbstractListModel>
#include <QListView>

namespace pellara {

class TextLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    TextLinesModel(const QString& text, const QString& fileName, QObject* parent = nullptr);

    bool yaml() const { return _yaml; }
    // The line at `row` as drawn (cut).
    QString line(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString _text;
    QList<qsizetype> _starts; // where each line begins in _text
    bool _yaml;
};

class TextLines : public QListView {
    Q_OBJECT
public:
    TextLines(const QString& text, const QString& fileName, QWidget* parent = nullptr);

    TextLinesModel& lines() const { return *_model; }

private:
    TextLinesModel* _model;
};

} // namespace pellara
