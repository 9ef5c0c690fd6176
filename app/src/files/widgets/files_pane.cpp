/*
 * Shows one folder, or a set of search results, as rows, as an icon grid, or as a progress,
 * failure or empty page in a QStackedWidget. FilesPaneState holds the data; its changed signal
 * leads to _update(), which refills the model both views share, picks the page and points keyboard
 * navigation at that page's scroll bar. A change of selection takes a shorter path through
 * _syncSelection() and a repaint. Key presses on the views or the pane itself pass through
 * eventFilter() to the state's key bindings. The state must exist before the views and outlive
 * them.
 */
#include "files/widgets/files_pane.h"

#include "files/entry_model.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/item_pictures.h"
#include "files/widgets/file_item_views.h"
#include "files/widgets/file_row_delegates.h"
#include "files/widgets/file_view_ops.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellara {

FilesPane::FilesPane(QString path, ViewMode mode, bool showHidden, FileSelection& selection, FilesPaneActions actions,
    bool columnsStyle, QWidget* parent)
    : QWidget(parent)
    , _columnsStyle(columnsStyle)
    , _model(new EntryModel(this))
    , _stack(new QStackedWidget(this))
    , _summary(new QLabel(this))
{
    // Filled in before actions is moved into the state. The view is looked up on each call, as it
    // changes with the mode and is null while no rows are shown.
    if (!actions.takeFocus)
        actions.takeFocus = [this] {
            if (QWidget* view = itemView())
                view->setFocus(Qt::MouseFocusReason);
        };
    _state = std::make_unique<FilesPaneState>(std::move(path), mode, showHidden, selection, std::move(actions));
    _model->setTreeInfo([this](const FileEntry& e) { return _state->tree().depthOf(e); },
        [this](const FileEntry& e) { return _state->tree().isOpen(e); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _summary->setObjectName(QStringLiteral("searchSummary"));
    _summary->setTextFormat(Qt::PlainText);
    _summary->setContentsMargins(12, 6, 12, 6);
    _summary->hide();
    layout->addWidget(_summary);
    layout->addWidget(_stack, 1);
    _selectionLine = mutedLabel(QString(), this);
    _selectionLine->setObjectName(QStringLiteral("selectionLine"));
    _selectionLine->setContentsMargins(12, 4, 12, 4);
    _selectionLine->setTextFormat(Qt::PlainText);
    _selectionLine->hide();
    layout->addWidget(_selectionLine);

    _progress = new QWidget(_stack);
    {
        auto* l = new QVBoxLayout(_progress);
        l->addStretch(1);
        auto* bar = new QProgressBar(_progress);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(160, 4);
        l->addWidget(bar, 0, Qt::AlignHCenter);
        l->addStretch(1);
    }
    _message = new QLabel(_stack);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    // Plain text, because the default guesses at the format and could read an error text holding
    // tags as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _message->setContentsMargins(24, 24, 24, 24);
    _empty = new detail::EmptyFolder([this](QPoint at) { _state->ops().menu(at, std::nullopt); }, _stack);

    _listPage = new QWidget(_stack);
    auto* listLayout = new QVBoxLayout(_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* header = new detail::RowHeader(_listPage);
    _header = header;
    header->setVisible(!columnsStyle);
    listLayout->addWidget(header);
    _list = new detail::FileListView(*_state, columnsStyle, _listPage);
    _list->setModel(_model);
    _setRowDelegate();
    listLayout->addWidget(_list);
    // A vertical bar narrows the rows but not the header. The header is told the bar's width here
    // and takes it off when laying out its columns, so they stay above those of the rows.
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, header, [this, header](int, int max) {
        header->setProperty("scrollbarWidth", max > 0 ? _list->verticalScrollBar()->sizeHint().width() : 0);
        header->update();
    });

    _grid = new detail::FileGridView(*_state, _stack);
    _grid->setModel(_model);
    // The grid shows previews.
    _grid->setItemDelegate(
        new detail::GridDelegate(*_state, *new ItemPictures(*_model, detail::gridIcon, true, _grid), _grid));

    for (QWidget* w : { _progress, static_cast<QWidget*>(_message), _empty, _listPage, static_cast<QWidget*>(_grid) })
        _stack->addWidget(w);

    installFileOps(_list, *_state);
    installFileOps(_grid, *_state);
    _listScroll = std::make_unique<detail::BarScroll>(_list, 0);
    _gridScroll = std::make_unique<detail::BarScroll>(_grid, detail::gridPadding);
    _keys = _state->keys();
    _list->installEventFilter(this);
    _grid->installEventFilter(this);
    // The pane filters its own events too, since it takes the focus itself while no item view is
    // shown.
    installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);

    connect(_state.get(), &FilesPaneState::changed, this, [this] { _update(); });
    connect(&selection, &FileSelection::changed, this, [this] {
        _syncSelection();
        _list->viewport()->update();
        _grid->viewport()->update();
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        _list->viewport()->update();
        _grid->viewport()->update();
    });
    _update();
}

// Members are destroyed before QWidget deletes its children. Left to that, the views would still
// be there after _state is gone, with delegates holding references to it.
FilesPane::~FilesPane()
{
    _state->nav().dispose();
    // The views and their delegates refer to the state: they go first.
    delete _stack;
}

// Style and picture size are fixed when a delegate is built, so a change of style needs a new one.
// A view does not delete the delegate it drops, so that is done here, once the new one is in
// place; on the first call it is the default delegate QAbstractItemView creates.
void FilesPane::_setRowDelegate()
{
    QAbstractItemDelegate* old = _list->itemDelegate();
    _list->setItemDelegate(new detail::RowDelegate(*_state, _columnsStyle, *_model, _list));
    delete old;
}

void FilesPane::reset(QString path, QFuture<QList<FileEntry>> listing)
{
    // A folder opened from a crumb, a sidebar row or a tab: the keys go to the new rows,
    // unless the user is typing in a field.
    _takeFocus = !qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The flag is set before this call, because an _update() during it may already use it up.
    _state->reset(std::move(path), std::move(listing));
    _list->verticalScrollBar()->setValue(0);
    _grid->verticalScrollBar()->setValue(0);
}

void FilesPane::setColumnsStyle(bool columnsStyle)
{
    if (columnsStyle == _columnsStyle)
        return;
    _columnsStyle = columnsStyle;
    _header->setVisible(!columnsStyle);
    _list->setColumnsStyle(columnsStyle);
    _setRowDelegate();
    // Icons mode draws rows in the columns style, so the page may have to change as well.
    _update();
}

QWidget* FilesPane::itemView() const
{
    if (_stack->currentWidget() == _listPage)
        return _list;
    if (_stack->currentWidget() == _grid)
        return _grid;
    return nullptr;
}

QRect FilesPane::itemRect(int index) const
{
    if (_stack->currentWidget() == _grid)
        return _grid->visualRect(_model->index(index));
    return _list->visualRect(_model->index(index));
}

QString FilesPane::shownState() const
{
    QWidget* w = _stack->currentWidget();
    if (w == _progress)
        return QStringLiteral("pending");
    if (w == _message)
        return QStringLiteral("failed");
    if (w == _empty)
        return QStringLiteral("empty");
    return QStringLiteral("items");
}

QString FilesPane::messageText() const
{
    return _message->text();
}

void FilesPane::setSearch(std::optional<Search> search)
{
    _search = std::move(search);
    _model->setSearchRoot(_search ? std::optional(_search->root) : std::nullopt);
    static_cast<detail::EmptyFolder*>(_empty)->setText(
        _search ? QStringLiteral("Nenhum resultado") : QStringLiteral("Pasta vazia"));
    _update();
}

QString FilesPane::summaryText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false while
    // the pane has yet to be shown.
    return _summary->isHidden() ? QString() : _summary->text();
}

void FilesPane::_showSummary()
{
    const bool shown = _search && _state->status() == FilesPaneState::Status::ready;
    if (shown) {
        // Counts the listing itself, less hidden entries when they are not shown: of 10 results
        // with 3 hidden ones, summary gets 7.
        const QList<FileEntry>& found = _state->listing();
        _summary->setText(_search->summary(_state->showHidden() ? found.size() : withoutHidden(found).size()));
    }
    _summary->setVisible(shown);
}

QString FilesPane::emptyText() const
{
    return static_cast<detail::EmptyFolder*>(_empty)->text();
}

void FilesPane::_update()
{
    _showSummary();
    if (_state->status() != FilesPaneState::Status::ready)
        _selectionLine->hide();
    switch (_state->status()) {
    case FilesPaneState::Status::pending:
        _stack->setCurrentWidget(_progress);
        // Leaves _takeFocus set, so the focus request waits for the listing or the failure.
        return;
    case FilesPaneState::Status::failed:
        _message->setText(QStringLiteral("Não foi possível abrir a pasta.\n") + _state->error());
        _stack->setCurrentWidget(_message);
        _focusIfAsked();
        return;
    case FilesPaneState::Status::ready:
        break;
    }
    // The model comes first: _syncSelection() builds its ranges from the model's indexes, which
    // have to match the new rows.
    _model->setEntries(_state->visible());
    _syncSelection();
    if (_state->visible().isEmpty()) {
        _stack->setCurrentWidget(_empty);
        _focusIfAsked();
        return;
    }
    const bool grid = _state->mode() == ViewMode::icons && !_columnsStyle;
    // Read before the page is switched, since hiding the current page can move the focus.
    const bool hadFocus = _stack->currentWidget() && _stack->currentWidget()->hasFocus();
    _stack->setCurrentWidget(grid ? static_cast<QWidget*>(_grid) : _listPage);
    _state->nav().setScrollController(grid ? _gridScroll.get() : _listScroll.get());
    if (grid)
        _grid->layoutGrid();
    // Tree folders opening and closing repaint their arrows.
    _list->viewport()->update();
    // One of the two views is current here, so itemView() is not null. The pane's own focus, held
    // while a folder was empty or failed, passes on to the rows.
    if (hadFocus || hasFocus())
        itemView()->setFocus();
    _focusIfAsked();
}

void FilesPane::_focusIfAsked()
{
    if (!_takeFocus)
        return;
    // Cleared even when the focus is not taken, so one reset() asks once and later updates do not
    // ask again.
    _takeFocus = false;
    if (!isVisible() || qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return; // showEvent takes it; or the user has started typing meanwhile
    if (QWidget* view = itemView())
        view->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// The chosen entries as the views' selection too (the views take no selection input of their
// own): that is what a screen reader reads as each row's selected state.
void FilesPane::_syncSelection()
{
    const QList<FileEntry>& shown = _state->visible();
    QItemSelection chosen;
    int start = -1;
    // Runs of chosen rows become ranges. The loop goes one past the end to close a run that
    // reaches the last row: with rows 1, 2 and 4 of 0 to 4 chosen, it adds 1 to 2 at i = 3 and 4
    // to 4 at i = 5.
    for (int i = 0; i <= int(shown.size()); ++i) {
        const bool in = i < shown.size() && _state->selection().contains(shown.at(i));
        if (in && start < 0)
            start = i;
        if (!in && start >= 0) {
            chosen.select(_model->index(start), _model->index(i - 1));
            start = -1;
        }
    }
    // Each view has a selection model of its own over the shared model, so both are set;
    // ClearAndSelect with an empty selection clears them.
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(_list), static_cast<QAbstractItemView*>(_grid) })
        view->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    const QString summary
        = _state->status() == FilesPaneState::Status::ready ? selectionSummary(_state->chosen()) : QString();
    _selectionLine->setText(summary);
    _selectionLine->setAccessibleName(summary);
    _selectionLine->setVisible(!summary.isEmpty());
}

QString FilesPane::selectionText() const
{
    return _selectionLine->isHidden() ? QString() : _selectionLine->text();
}

void FilesPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* focused = QApplication::focusWidget();
    if (!qobject_cast<QLineEdit*>(focused)) {
        if (QWidget* view = itemView())
            view->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

bool FilesPane::_handleKey(QKeyEvent* event)
{
    for (const KeyBinding& binding : _keys)
        if (binding.matches(event->key(), event->modifiers())) {
            // A held key whose binding does not repeat counts as handled without running, so it
            // does not fall through to the view's own key handling.
            if (event->isAutoRepeat() && !binding.repeats)
                return true;
            binding.run();
            return true;
        }
    return false;
}

bool FilesPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == _list || watched == _grid || watched == this) && event->type() == QEvent::KeyPress) {
        if (_handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellara

#include "moc_files_pane.cpp"
