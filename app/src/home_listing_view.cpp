/*
 * Lists the home folder through the engine client and shows either a message or the list. The
 * constructor starts the request; its continuations fill the model and switch to the list, or put
 * the error text in the message page.
 */
#include "home_listing_view.h"

#include "core/app_error.h"
#include "format_bytes.h"
#include "platform/system_layer.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStyle>

namespace pellara {

void EntryListModel::setEntries(QList<FileEntry> entries)
{
    // The reset pair must enclose the swap so that attached views drop their old rows and indexes.
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    const FileEntry& e = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.isDir ? e.name : e.name + QStringLiteral("  —  ") + formatBytes(e.size);
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(e.isDir ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    case Qt::ToolTipRole:
        return e.path;
    default:
        return {};
    }
}

HomeListingView::HomeListingView(QWidget* parent)
    : QStackedWidget(parent), _client(new EngineClient(this)), _model(new EntryListModel(this)),
      _list(new QListView(this)), _message(new QLabel(this))
{
    _list->setModel(_model);
    _list->setUniformItemSizes(true);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setText(QStringLiteral("Carregando…"));
    // The first page added becomes the current one, so the loading text shows until the listing
    // arrives.
    addWidget(_message);
    addWidget(_list);

    // Passing this as context runs both handlers on the view's thread and drops them if the view
    // is destroyed first.
    _client->list(systemLayer().home())
        .then(this,
              [this](const QList<FileEntry>& entries) {
                  _model->setEntries(entries);
                  setCurrentWidget(_list);
              })
        .onFailed(this, [this](const std::exception& error) {
            _message->setText(QStringLiteral("Não foi possível abrir a pasta.\n") + QString::fromUtf8(error.what()));
            setCurrentWidget(_message);
        });
}

}  // namespace pellara
