#include "files/widgets/files_pane.h"

#include "core/format_bytes.h"
#include "files/entry_model.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/item_pictures.h"
#include "files/widgets/file_icons.h"
#include "files/widgets/file_view_ops.h"
#include "ui/brand.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int rowHeight = KeyboardNav::rowHeight;
constexpr int sizeWidth = 90;
constexpr int dateWidth = 140;
constexpr int sidePadding = 12;
constexpr int indentStep = 16;
constexpr int arrowSlot = 20;
constexpr int rowIcon = 22;
constexpr int gridIcon = 72;
constexpr int gridPadding = 12;
constexpr int gridMinCell = 128;

QColor tint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Geometry of a row, shared by painting and hit tests.
struct RowGeometry {
    QRect arrow; // empty outside tree mode
    QRect icon;
    QRect name;
    QRect size;
    QRect date;
};

RowGeometry rowGeometry(const QRect& r, ViewMode mode, bool columnsStyle, int depth)
{
    RowGeometry g;
    int x = r.left() + sidePadding;
    if (mode == ViewMode::tree && !columnsStyle) {
        x += depth * indentStep;
        g.arrow = QRect(x, r.top() + (r.height() - arrowSlot) / 2, arrowSlot, arrowSlot);
        x += arrowSlot;
    }
    const int icon = columnsStyle ? columnIconSize : rowIcon;
    g.icon = QRect(x, r.top() + (r.height() - icon) / 2, icon, icon);
    x += icon + 8;
    int right = r.right() - sidePadding;
    if (!columnsStyle) {
        g.date = QRect(right - dateWidth + 1, r.top(), dateWidth, r.height());
        right -= dateWidth;
        g.size = QRect(right - sizeWidth + 1, r.top(), sizeWidth, r.height());
        right -= sizeWidth + 8;
    } else {
        right -= 22;
    }
    g.name = QRect(x, r.top(), std::max(0, right - x), r.height());
    return g;
}

class RowDelegate : public QStyledItemDelegate {
public:
    // List rows and the columns style show system icons.
    RowDelegate(FilesPaneState& state, bool columnsStyle, EntryModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , _state(state)
        , _columnsStyle(columnsStyle)
        , _pictures(*new ItemPictures(model, columnsStyle ? columnIconSize : rowIcon, false, this))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, rowHeight }; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const EntryModel*>(index.model());
        const FileEntry& e = model->at(index.row());
        const ColorScheme& c = Theme::instance().scheme();
        const QRect r = option.rect;
        const bool selected = _state.selection().contains(e);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selected)
            p->fillRect(r, tint(c.primary, 0.18));
        else if (index.row() % 2 == 1)
            p->fillRect(r, tint(c.onSurface, c.dark ? 0.035 : 0.025));
        const RowGeometry g = rowGeometry(
            r, _state.mode(), _columnsStyle, _state.mode() == ViewMode::tree ? _state.tree().depthOf(e) : 0);
        if (!g.arrow.isEmpty() && e.isDir)
            paintMaterialIcon(*p, g.arrow,
                _state.tree().isOpen(e) ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                c.onSurfaceVariant, 18);
        paintItemPicture(*p, g.icon, e, _pictures.picture(index));
        QFont f = option.font;
        f.setPixelSize(13);
        p->setFont(f);
        const QFontMetrics m(f);
        p->setPen(c.onSurface);
        p->drawText(g.name, Qt::AlignVCenter | Qt::AlignLeft, m.elidedText(e.name, Qt::ElideRight, g.name.width()));
        if (_columnsStyle) {
            if (e.isDir)
                paintMaterialIcon(*p, QRectF(r.right() - sidePadding - 18, r.top() + 6, 18, 18),
                    QStringLiteral("chevron_right"), c.onSurfaceVariant, 18);
        } else {
            f.setPixelSize(12);
            p->setFont(f);
            p->setPen(c.onSurfaceVariant);
            p->drawText(g.size.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                e.isDir ? QStringLiteral("--") : formatBytes(e.size));
            p->drawText(g.date.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, formatDate(e.modified));
        }
        p->restore();
    }

private:
    FilesPaneState& _state;
    bool _columnsStyle;
    ItemPictures& _pictures;
};

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(FilesPaneState& state, ItemPictures& pictures, QObject* parent)
        : QStyledItemDelegate(parent)
        , _state(state)
        , _pictures(pictures)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const int cell = _state.nav().cellSize();
        return { cell, cell };
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const EntryModel*>(index.model());
        const FileEntry& e = model->at(index.row());
        const ColorScheme& c = Theme::instance().scheme();
        const QRect r = option.rect.adjusted(4, 4, -4, -4);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (_state.selection().contains(e)) {
            p->setPen(Qt::NoPen);
            p->setBrush(tint(c.primary, 0.18));
            p->drawRoundedRect(QRectF(r), 10, 10);
        }
        const int iconTop = r.top() + std::max(6, (r.height() - gridIcon - 36) / 2);
        paintItemPicture(
            *p, QRect(r.left() + (r.width() - gridIcon) / 2, iconTop, gridIcon, gridIcon), e, _pictures.picture(index));
        QFont f = option.font;
        f.setPixelSize(12);
        p->setFont(f);
        p->setPen(c.onSurface);
        const QFontMetrics m(f);
        const QRect text(r.left() + 6, iconTop + gridIcon + 4, r.width() - 12, m.lineSpacing() * 2);
        // Two centred lines at most; the second one elided.
        QString first = e.name;
        QString second;
        if (m.horizontalAdvance(e.name) > text.width()) {
            // Break between words where one fits, else inside the word.
            QTextLayout layout(e.name, f);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(text.width());
            const int cut = std::max(1, line.textLength());
            layout.endLayout();
            first = e.name.left(cut).trimmed();
            second = m.elidedText(e.name.mid(cut), Qt::ElideRight, text.width());
        }
        p->drawText(
            QRect(text.left(), text.top(), text.width(), m.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, first);
        if (!second.isEmpty())
            p->drawText(QRect(text.left(), text.top() + m.lineSpacing(), text.width(), m.lineSpacing()),
                Qt::AlignHCenter | Qt::AlignTop, second);
        p->restore();
    }

private:
    FilesPaneState& _state;
    ItemPictures& _pictures;
};

// The header above the rows of tree and list modes.
class RowHeader : public QWidget {
public:
    explicit RowHeader(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = Theme::instance().scheme();
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), c.outlineVariant);
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(c.onSurfaceVariant);
        const RowGeometry g = rowGeometry(rect(), ViewMode::list, false, 0);
        const int scrollbar = property("scrollbarWidth").toInt();
        p.drawText(
            QRect(sidePadding, 0, g.name.right(), height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Nome"));
        p.drawText(g.size.adjusted(-scrollbar, 0, -8 - scrollbar, 0), Qt::AlignVCenter | Qt::AlignRight,
            QStringLiteral("Tamanho"));
        p.drawText(g.date.adjusted(8 - scrollbar, 0, -scrollbar, 0), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("Modificado"));
    }
};

// The pane with no entries: "Pasta vazia" (or what the search found: nothing). A right-click
// opens the background menu, as on a view's empty area.
class EmptyFolder : public QWidget {
public:
    EmptyFolder(std::function<void(QPoint)> menu, QWidget* parent)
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
    void setText(const QString& text) { _text->setText(text); }
    QString text() const { return _text->text(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (_menu)
            _menu(event->globalPos());
        event->accept();
    }

private:
    std::function<void(QPoint)> _menu;
    QLabel* _text;
};

// A vertical scroll bar in points, offset by a top padding the view keeps outside its viewport.
class BarScroll : public ScrollController {
public:
    BarScroll(QAbstractScrollArea* area, int padding)
        : _area(area)
        , _padding(padding)
    {
    }
    bool onScreen() const override { return _area->isVisible(); }
    int offset() const override { return _area->verticalScrollBar()->value() + _padding; }
    int viewportHeight() const override { return _area->viewport()->height(); }
    int maxOffset() const override { return _area->verticalScrollBar()->maximum() + _padding; }
    void jumpTo(int offset) override { _area->verticalScrollBar()->setValue(offset - _padding); }

private:
    QAbstractScrollArea* _area;
    int _padding;
};

} // namespace

// Rows of the tree and list modes (and of the columns view's last column).
class FileListView : public QListView {
public:
    FileListView(FilesPaneState& state, bool columnsStyle, QWidget* parent)
        : QListView(parent)
        , _state(state)
        , _columnsStyle(columnsStyle)
    {
        setUniformItemSizes(true);
        setVerticalScrollMode(ScrollPerPixel);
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
    void setColumnsStyle(bool columnsStyle) { _columnsStyle = columnsStyle; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid()) {
            if (event->button() == Qt::LeftButton)
                _state._clickBackground();
            return;
        }
        const FileEntry entry = _state.visible().value(index.row());
        if (event->button() != Qt::LeftButton)
            return; // the context menus come with the file operations
        if (_state.mode() == pellara::ViewMode::tree && !_columnsStyle && entry.isDir) {
            const RowGeometry g
                = rowGeometry(visualRect(index), pellara::ViewMode::tree, false, _state.tree().depthOf(entry));
            if (g.arrow.contains(event->position().toPoint())) {
                _state.tree().toggle(entry);
                return;
            }
        }
        const Qt::KeyboardModifiers mods = event->modifiers();
        _state._click(entry, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
        // In the columns view a plain click on a folder enters it.
        if (_columnsStyle && entry.isDir && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
            _state._openItem(entry);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid() || event->button() != Qt::LeftButton)
            return;
        const FileEntry entry = _state.visible().value(index.row());
        if (_columnsStyle && entry.isDir)
            return;
        if (_state.mode() == pellara::ViewMode::tree && !_columnsStyle && entry.isDir) {
            const RowGeometry g
                = rowGeometry(visualRect(index), pellara::ViewMode::tree, false, _state.tree().depthOf(entry));
            if (g.arrow.contains(event->position().toPoint()))
                return;
        }
        _state._openItem(entry);
    }
    void mouseMoveEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

private:
    FilesPaneState& _state;
    bool _columnsStyle;
};

class FileGridView : public QListView {
public:
    FileGridView(FilesPaneState& state, QWidget* parent)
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
        setLayoutMode(Batched);
        setBatchSize(2000);
        setViewportMargins(gridPadding, gridPadding, gridPadding, 0);
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    }

    // Columns and cell width for the available width; handed to the keyboard navigator.
    void layoutGrid()
    {
        const int available
            = width() - 2 * gridPadding - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
        const int columns = std::clamp((available + gridMinCell - 1) / gridMinCell, 1, 1000);
        const int cell = std::max(1, available / columns);
        _state.nav().setGrid(columns, cell);
        if (gridSize() != QSize(cell, cell))
            setGridSize(QSize(cell, cell));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        layoutGrid();
        QListView::resizeEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid()) {
            if (event->button() == Qt::LeftButton)
                _state._clickBackground();
            return;
        }
        if (event->button() != Qt::LeftButton)
            return;
        const Qt::KeyboardModifiers mods = event->modifiers();
        _state._click(_state.visible().value(index.row()), mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton)
            _state._openItem(_state.visible().value(index.row()));
    }
    void mouseMoveEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

private:
    FilesPaneState& _state;
};

FilesPane::FilesPane(QString path, ViewMode mode, bool showHidden, FileSelection& selection, FilesPaneActions actions,
    bool columnsStyle, QWidget* parent)
    : QWidget(parent)
    , _columnsStyle(columnsStyle)
    , _model(new EntryModel(this))
    , _stack(new QStackedWidget(this))
{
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
    layout->addWidget(_stack);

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
    _message->setTextFormat(Qt::PlainText);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _message->setContentsMargins(24, 24, 24, 24);
    _empty = new EmptyFolder([this](QPoint at) { _state->ops()._menu(at, std::nullopt); }, _stack);

    _listPage = new QWidget(_stack);
    auto* listLayout = new QVBoxLayout(_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* header = new RowHeader(_listPage);
    _header = header;
    header->setVisible(!columnsStyle);
    listLayout->addWidget(header);
    _list = new FileListView(*_state, columnsStyle, _listPage);
    _list->setModel(_model);
    _setRowDelegate();
    listLayout->addWidget(_list);
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, header, [this, header](int, int max) {
        header->setProperty("scrollbarWidth", max > 0 ? _list->verticalScrollBar()->sizeHint().width() : 0);
        header->update();
    });

    _grid = new FileGridView(*_state, _stack);
    _grid->setModel(_model);
    // The grid shows previews.
    _grid->setItemDelegate(new GridDelegate(*_state, *new ItemPictures(*_model, gridIcon, true, _grid), _grid));

    for (QWidget* w : { _progress, static_cast<QWidget*>(_message), _empty, _listPage, static_cast<QWidget*>(_grid) })
        _stack->addWidget(w);

    installFileOps(_list, *_state);
    installFileOps(_grid, *_state);
    _listScroll = std::make_unique<BarScroll>(_list, 0);
    _gridScroll = std::make_unique<BarScroll>(_grid, gridPadding);
    _keys = _state->_keys();
    _list->installEventFilter(this);
    _grid->installEventFilter(this);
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

FilesPane::~FilesPane()
{
    _state->nav().dispose();
    // The views and their delegates refer to the state: they go first.
    delete _stack;
}

void FilesPane::_setRowDelegate()
{
    QAbstractItemDelegate* old = _list->itemDelegate();
    _list->setItemDelegate(new RowDelegate(*_state, _columnsStyle, *_model, _list));
    delete old;
}

void FilesPane::reset(QString path, QFuture<QList<FileEntry>> listing)
{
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

void FilesPane::setSearching(bool searching)
{
    static_cast<EmptyFolder*>(_empty)->setText(
        searching ? QStringLiteral("Nenhum resultado") : QStringLiteral("Pasta vazia"));
}

QString FilesPane::emptyText() const
{
    return static_cast<EmptyFolder*>(_empty)->text();
}

void FilesPane::_update()
{
    switch (_state->status()) {
    case FilesPaneState::Status::pending:
        _stack->setCurrentWidget(_progress);
        return;
    case FilesPaneState::Status::failed:
        _message->setText(QStringLiteral("Não foi possível abrir a pasta.\n") + _state->error());
        _stack->setCurrentWidget(_message);
        return;
    case FilesPaneState::Status::ready:
        break;
    }
    _model->setEntries(_state->visible());
    _syncSelection();
    if (_state->visible().isEmpty()) {
        _stack->setCurrentWidget(_empty);
        return;
    }
    const bool grid = _state->mode() == ViewMode::icons && !_columnsStyle;
    const bool hadFocus = _stack->currentWidget() && _stack->currentWidget()->hasFocus();
    _stack->setCurrentWidget(grid ? static_cast<QWidget*>(_grid) : _listPage);
    _state->nav().setScrollController(grid ? _gridScroll.get() : _listScroll.get());
    if (grid)
        _grid->layoutGrid();
    // Tree folders opening and closing repaint their arrows.
    _list->viewport()->update();
    if (hadFocus || hasFocus())
        itemView()->setFocus();
}

// The chosen entries as the views' selection too (the views take no selection input of their
// own): that is what a screen reader reads as each row's selected state.
void FilesPane::_syncSelection()
{
    const QList<FileEntry>& shown = _state->visible();
    QItemSelection chosen;
    int start = -1;
    for (int i = 0; i <= int(shown.size()); ++i) {
        const bool in = i < shown.size() && _state->selection().contains(shown.at(i));
        if (in && start < 0)
            start = i;
        if (!in && start >= 0) {
            chosen.select(_model->index(start), _model->index(i - 1));
            start = -1;
        }
    }
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(_list), static_cast<QAbstractItemView*>(_grid) })
        view->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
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
