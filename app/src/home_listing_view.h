#pragma once
// The first screen until the explorer page exists: the home folder's listing from the engine.

#include "engine_client.h"

#include <QAbstractListModel>
#include <QStackedWidget>

class QLabel;
class QListView;

namespace pellara {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(QList<FileEntry> entries);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FileEntry> _entries;
};

class HomeListingView : public QStackedWidget {
    Q_OBJECT
public:
    explicit HomeListingView(QWidget* parent = nullptr);

private:
    EngineClient* _client;
    EntryListModel* _model;
    QListView* _list;
    QLabel* _message;
};

}  // namespace pellara
