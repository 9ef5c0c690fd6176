#pragma once
// The columns mode: the folders from the root down to the current one as columns, each
// marking the way on, and the files pane as the last column.

#include "files/columns_cache.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>

class QHBoxLayout;

namespace pellara {

class FilesPane;

class ColumnsView : public QScrollArea {
    Q_OBJECT
public:
    struct Actions {
        ColumnsCache::Loader list;
        std::function<void(const QString&)> navigate;
        std::function<void(const FileEntry&)> open;
    };

    explicit ColumnsView(Actions actions, QWidget* parent = nullptr);

    // Shows the columns for `path` under `root`, with `pane` (taken over) as the last column.
    void show(const QString& root, const QString& path, bool showHidden, FilesPane* pane);
    // Lets go of the last column's pane, with its width free again, for the caller to place.
    void releasePane();
    const ColumnsCache& cache() const { return _cache; }
    QStringList columnFolders() const { return _folders; }
    // The entries drawn in the column of `folder` (after its listing arrived).
    QList<FileEntry> columnEntries(const QString& folder) const;
    QWidget* columnWidget(const QString& folder) const;

    static constexpr int columnWidth = 240;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void _sizePane();
    void _scrollToEnd();

    Actions _actions;
    ColumnsCache _cache;
    QWidget* _strip;
    QHBoxLayout* _row;
    QStringList _folders;
    QList<QWidget*> _columns;
    QPointer<FilesPane> _pane; // the page owns it; it may be on its way out while this view is laid out
};

} // namespace pellara
