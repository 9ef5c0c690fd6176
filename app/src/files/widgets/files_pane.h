#pragma once
// The files pane: the current folder in one of the view modes (rows with a header for tree
// and list, a grid for icons, bare rows as the last column of the columns view), or its
// progress, failure or empty state. The page keeps one for its whole life and resets it to
// each folder it shows.

#include "files/files_pane_state.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QStackedWidget;

namespace pellara {

class EntryModel;

namespace detail {
class FileGridView;
class FileListView;
} // namespace detail

class FilesPane : public QWidget {
    Q_OBJECT
public:
    // `columnsStyle`: drawn as the last column of the columns view.
    FilesPane(QString path, ViewMode mode, bool showHidden, FileSelection& selection, FilesPaneActions actions,
        bool columnsStyle = false, QWidget* parent = nullptr);
    ~FilesPane() override;

    FilesPaneState& state() { return *_state; }
    void setListing(QFuture<QList<FileEntry>> listing) { _state->setListing(std::move(listing)); }
    // Another folder: pending with `listing`, scrolled to the top. Once it has arrived the
    // pane takes the keyboard focus, unless a text field had it.
    void reset(QString path, QFuture<QList<FileEntry>> listing);
    // Drawn as the columns view's last column, or as a pane of its own.
    void setColumnsStyle(bool columnsStyle);
    bool columnsStyle() const { return _columnsStyle; }
    void setShowHidden(bool show) { _state->setShowHidden(show); }
    // The widget drawing rows or cells (the focus target), or null while none is shown.
    QWidget* itemView() const;
    // The rectangle of the visible entry at `index` in itemView() coordinates.
    QRect itemRect(int index) const;
    // The shown state, for tests: "pending", "failed", "empty" or "items".
    QString shownState() const;
    QString messageText() const;
    // Search results under `root` rather than a folder: a line above them says what is listed
    // (`summary` of the number shown), and the empty state says "Nenhum resultado" rather than
    // "Pasta vazia".
    struct Search {
        QString root;
        std::function<QString(qsizetype shown)> summary;
    };
    void setSearch(std::optional<Search> search);
    QString emptyText() const;
    // The line above search results, empty while none are shown.
    QString summaryText() const;
    // The line under the rows while several entries are chosen ("3 selecionados · 12 KB");
    // empty while it is hidden.
    QString selectionText() const;

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _update();
    void _showSummary();
    // Gives the keyboard focus to the shown face after reset() asked for it.
    void _focusIfAsked();
    void _syncSelection();
    void _setRowDelegate();
    bool _handleKey(QKeyEvent* event);

    std::unique_ptr<FilesPaneState> _state;
    bool _columnsStyle;
    EntryModel* _model;
    QStackedWidget* _stack;
    QLabel* _summary;
    std::optional<Search> _search;
    QWidget* _progress;
    QLabel* _message;
    QLabel* _selectionLine;
    QWidget* _empty;
    QWidget* _listPage;
    QWidget* _header;
    detail::FileListView* _list;
    detail::FileGridView* _grid;
    QList<KeyBinding> _keys;
    bool _takeFocus = false;
    std::unique_ptr<ScrollController> _listScroll;
    std::unique_ptr<ScrollController> _gridScroll;
};

} // namespace pellara
