#pragma once
// The rows of a file view: a plain list of entries behind Qt's model/view, so views build
// only the rows they paint. Changes that insert or remove one run of rows are signalled as
// that range; anything else resets.

#include "core/file_entry.h"

#include <QAbstractListModel>
#include <functional>
#include <optional>

namespace pellara {

class EntryModel : public QAbstractListModel {
    Q_OBJECT
public:
        // FolderRole: a search result's folder relative to the searched root (empty otherwise).
    enum Role { EntryRole = Qt::UserRole + 1, DepthRole, OpenRole, PathRole, FolderRole };

    explicit EntryModel(QObject* parent = nullptr)
        : QAbstractListModel(parent)
    {
    }

    void setEntries(const QList<FileEntry>& entries);
    // Tree depth and open state come from the pane.
    void setTreeInfo(std::function<int(const FileEntry&)> depth, std::function<bool(const FileEntry&)> open)
    {
        _depth = std::move(depth);
        _open = std::move(open);
    }

    // Search results under `root`: each row tells its folder. None: a folder's own listing.
    void setSearchRoot(std::optional<QString> root);

    const QList<FileEntry>& entries() const { return _entries; }
    const FileEntry& at(int row) const { return _entries.at(row); }
    // The picture of `row` has arrived: that row alone is repainted.
    void pictureChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<FileEntry> _entries;
    std::function<int(const FileEntry&)> _depth;
    std::function<bool(const FileEntry&)> _open;
    std::optional<QString> _searchRoot;
};

} // namespace pellara
