/*
 * These views hold no selection of their own: a press is mapped to a row, the row to an entry of
 * the state's visible list, and the state decides what the click means. This needs the model's
 * rows to stand in the same order as visible(). The grid also works out its cell size on each
 * resize and hands it to the keyboard navigator, which must know the columns to move by rows. The
 * scroll adapter shifts a bar's values by the padding, so the navigator can count from the top of
 * the padded content.
 */
#include "files/widgets/file_item_views.h"

#include "files/widgets/file_row_delegates.h"
#include "ui/brand.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace pellara::detail {

FileListView::FileListView(FilesPaneState& state, bool columnsStyle, QWidget* parent)
    : QListView(parent)
    , _state(state)
    , _columnsStyle(columnsStyle)
{
    // Lets the view measure one row and reuse its size, which keeps long folders quick to lay out;
    // every row must then be equally tall.
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerPixel);
    // Qt's own selection stays off, as the selection lives in the pane's state.
    setSelectionMode(NoSelection);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Arquivos"));
    setMouseTracking(true);
    setLayoutMode(SinglePass);
    verticalScrollBar()->setSingleStep(rowHeight);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        if (event->button() == Qt::LeftButton)
            _state.clickBackground();
        return;
    }
    const FileEntry entry = _state.visible().value(index.row());
    if (event->button() != Qt::LeftButton)
        return; // the context menus come with the file operations
    if (_state.mode() == pellara::ViewMode::tree && !_columnsStyle && entry.isDir) {
        const RowGeometry g
            = rowGeometry(visualRect(index), pellara::ViewMode::tree, false, _state.tree().depthOf(entry));
        // A press on the arrow only folds or unfolds: returning before click() leaves the
        // selection as it was. The future of toggle() is not awaited, so children may appear
        // later.
        if (g.arrow.contains(event->position().toPoint())) {
            _state.tree().toggle(entry);
            return;
        }
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Control and Shift are passed as separate flags, so both can be set at once.
    _state.click(entry, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    // In the columns view a plain click on a folder enters it.
    if (_columnsStyle && entry.isDir && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
        _state.openItem(entry);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    const FileEntry entry = _state.visible().value(index.row());
    // In this style a plain press already opens a folder, so the double click must not open it
    // again.
    if (_columnsStyle && entry.isDir)
        return;
    if (_state.mode() == pellara::ViewMode::tree && !_columnsStyle && entry.isDir) {
        const RowGeometry g
            = rowGeometry(visualRect(index), pellara::ViewMode::tree, false, _state.tree().depthOf(entry));
        // The arrow belongs to folding, so two quick clicks on it must not open the folder.
        if (g.arrow.contains(event->position().toPoint()))
            return;
    }
    _state.openItem(entry);
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    // Left unaccepted, the key travels on to the parent widget, and QListView's own arrow key and
    // type-ahead handling never runs.
    event->ignore();
}

FileGridView::FileGridView(FilesPaneState& state, QWidget* parent)
    : QListView(parent)
    , _state(state)
{
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setWrapping(true);
    setSpacing(0);
    setSelectionMode(NoSelection);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Arquivos"));
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Items are laid out 2000 at a time with the event loop running between batches, so a huge
    // folder does not block the window.
    setLayoutMode(Batched);
    setBatchSize(2000);
    setViewportMargins(gridPadding, gridPadding, gridPadding, 0);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FileGridView::layoutGrid()
{
    // The width QListView lays the cells out in: the viewport's largest width less room for the
    // vertical scroll bar, which it keeps whether or not the bar is shown; a row takes a cell
    // only while it ends before that width.
    const int available = maximumViewportSize().width()
        - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // Division rounded up, so gridMinCell bounds the width from above once there is more than one
    // column's room. If it were 100 with 450 available, 549 / 100 gives 5 columns, and the next
    // line gives 449 / 5 = 89 each. The lower bound of 1 also covers a view with no width yet.
    const int columns = std::clamp((available + gridMinCell - 1) / gridMinCell, 1, 1000);
    // The - 1 keeps a full row short of the available width: 5 x 89 = 445 ends before 450. Cells
    // filling it exactly would push the last one onto the next row.
    const int width = std::max(1, (available - 1) / columns);
    const QSize cell(width, gridCellHeight(width, QFontMetrics(gridLabelFont(font()))));
    _state.nav().setGrid(columns, cell.width(), cell.height());
    // Setting the grid size schedules a new layout, so an unchanged size is skipped.
    if (gridSize() != cell)
        setGridSize(cell);
}

void FileGridView::resizeEvent(QResizeEvent* event)
{
    // Done before the base class handles the resize, so that its layout already uses the new
    // cells.
    layoutGrid();
    QListView::resizeEvent(event);
}

void FileGridView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        if (event->button() == Qt::LeftButton)
            _state.clickBackground();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    _state.click(_state.visible().value(index.row()), mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
}

void FileGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        _state.openItem(_state.visible().value(index.row()));
}

void FileGridView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

EmptyFolder::EmptyFolder(std::function<void(QPoint)> menu, QWidget* parent)
    : QWidget(parent)
    , _menu(std::move(menu))
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new BrandIcon(72, 0.45, this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    _text = new QLabel(QStringLiteral("Pasta vazia"), this);
    _text->setObjectName(QStringLiteral("emptyText"));
    QFont f = _text->font();
    f.setPixelSize(14);
    _text->setFont(f);
    _text->setAlignment(Qt::AlignCenter);
    layout->addWidget(_text);
    layout->addStretch(1);
}

void EmptyFolder::setText(const QString& text)
{
    _text->setText(text);
}

QString EmptyFolder::text() const
{
    return _text->text();
}

void EmptyFolder::contextMenuEvent(QContextMenuEvent* event)
{
    if (_menu)
        _menu(event->globalPos());
    // Accepted even without a menu callback, so the event does not go on to the parent.
    event->accept();
}

BarScroll::BarScroll(QAbstractScrollArea* area, int padding)
    : _area(area)
    , _padding(padding)
{
}

bool BarScroll::onScreen() const
{
    return _area->isVisible();
}

int BarScroll::offset() const
{
    // With a padding of 12, a bar at 0 reads as 12 and a bar at 100 as 112.
    return _area->verticalScrollBar()->value() + _padding;
}

int BarScroll::viewportHeight() const
{
    return _area->viewport()->height();
}

int BarScroll::maxOffset() const
{
    return _area->verticalScrollBar()->maximum() + _padding;
}

void BarScroll::jumpTo(int offset)
{
    // Reverses the shift of offset(): 112 sets the bar to 100. Targets inside the padding turn
    // negative, and the bar clamps them to its minimum.
    _area->verticalScrollBar()->setValue(offset - _padding);
}

} // namespace pellara::detail
