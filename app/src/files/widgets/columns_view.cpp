/*
 * Draws the ancestor folders as a row of fixed-width columns beside the files pane. show rebuilds
 * the row for a path, asks the cache for each folder's listing and fills the columns as the
 * listings arrive. A click in a column goes back to the owner through the navigate or open action.
 * _folders and _columns share their indexes, and the lookups by folder rely on that.
 */
#include "files/widgets/columns_view.h"

#include "core/async.h"
#include "files/entry_model.h"
#include "files/file_views.h"
#include "files/item_pictures.h"
#include "files/widgets/file_icons.h"
#include "files/widgets/files_pane.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace pellara {

namespace {

// Paints one row of an ancestor column and tints the entry whose path is the marked one. The cast
// in paint needs the view to sit directly on an EntryModel, with no proxy model between.
class ColumnDelegate : public QStyledItemDelegate {
public:
    ColumnDelegate(QString marked, ItemPictures& pictures, QObject* parent)
        : QStyledItemDelegate(parent)
        , _marked(std::move(marked))
        , _pictures(pictures)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, 30 }; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FileEntry& e = static_cast<const EntryModel*>(index.model())->at(index.row());
        const ColorScheme& c = Theme::instance().scheme();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (e.path == _marked) {
            QColor tint = c.primary;
            tint.setAlphaF(0.18);
            p->fillRect(r, tint);
        }
        paintItemPicture(
            *p, QRect(r.left() + 10, r.top() + 5, columnIconSize, columnIconSize), e, _pictures.picture(index));
        QFont f = option.font;
        f.setPixelSize(13);
        p->setFont(f);
        p->setPen(c.onSurface);
        // Leaves 38 points for the picture on the left and 30 for the chevron on the right, so a
        // row 240 wide gives the name 172 before it is elided. The right-hand space is kept for
        // files too, which lines the names up.
        const QRect name(r.left() + 38, r.top(), r.width() - 38 - 30, r.height());
        p->drawText(
            name, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(e.name, Qt::ElideRight, name.width()));
        if (e.isDir)
            paintMaterialIcon(*p, QRectF(r.right() - 26, r.top() + 6, 18, 18), QStringLiteral("chevron_right"),
                c.onSurfaceVariant, 18);
        p->restore();
    }

private:
    QString _marked;
    ItemPictures& _pictures;
};

class AncestorColumn : public QListView {
public:
    AncestorColumn(QString marked, std::function<void(const FileEntry&)> clicked, QWidget* parent)
        : QListView(parent)
        , _clicked(std::move(clicked))
        , _model(new EntryModel(this))
    {
        setFixedWidth(ColumnsView::columnWidth);
        setUniformItemSizes(true);
        setSelectionMode(NoSelection);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(ScrollPerPixel);
        setModel(_model);
        // Column lists show system icons.
        setItemDelegate(
            new ColumnDelegate(std::move(marked), *new ItemPictures(*_model, columnIconSize, false, this), this));
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    }
    EntryModel* entries() const { return _model; }

protected:
    // Acts on the press and does not call the base class, so QListView's own handling of clicks
    // stays out.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton && _clicked)
            _clicked(_model->at(index.row()));
    }
    // Release and double click are swallowed, so a double click runs the action once, from its
    // first press.
    void mouseReleaseEvent(QMouseEvent*) override { }
    void mouseDoubleClickEvent(QMouseEvent*) override { }

private:
    std::function<void(const FileEntry&)> _clicked;
    EntryModel* _model;
};

// One point wide, which is the + 1 next to columnWidth in _sizePane.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Theme::instance().scheme().outlineVariant);
    }
};

} // namespace

ColumnsView::ColumnsView(Actions actions, QWidget* parent)
    : QScrollArea(parent)
    , _actions(std::move(actions))
    , _cache(_actions.list)
    , _strip(new QWidget)
    , _row(new QHBoxLayout(_strip))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip keeps the size that _sizePane gives it; a resizable widget would be fitted to the
    // viewport by the scroll area.
    setWidgetResizable(false);
    setWidget(_strip);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _strip->setAutoFillBackground(false);
}

void ColumnsView::show(const QString& root, const QString& path, bool showHidden, FilesPane* pane)
{
    _cache.setCurrent(path);
    // takeAt hands over the layout item but not its widget, so the item is deleted here in any
    // case. The pane passed in is spared; a different pane still in the row would be deleted with
    // the columns, so it has to be let go with releasePane first.
    while (QLayoutItem* item = _row->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != pane) {
            w->hide();
            // Deletion waits for the event loop, because a click handler of this very column may
            // still be running if navigate leads back here.
            w->deleteLater();
        }
        delete item;
    }
    _columns.clear();
    _folders = ancestorsOf(root, path);
    for (qsizetype i = 0; i < _folders.size(); ++i) {
        const QString folder = _folders.at(i);
        // Each column marks the next folder on the way, and the last one marks the path itself.
        // With folders /a and /a/b and the path /a/b/c, the first column marks /a/b and the second
        // /a/b/c.
        const QString marked = i + 1 < _folders.size() ? _folders.at(i + 1) : path;
        auto* column = new AncestorColumn(
            marked,
            [this](const FileEntry& e) {
                if (e.isDir) {
                    if (_actions.navigate)
                        _actions.navigate(e.path);
                } else if (_actions.open) {
                    _actions.open(e);
                }
            },
            _strip);
        _row->addWidget(column);
        _row->addWidget(new Divider(_strip));
        _columns.append(column);
        whenFinished(
            _cache.listing(folder), column, [column, showHidden, marked](const QFuture<QList<FileEntry>>& listed) {
                // The qualified name picks the free function; inside this class the plain name
                // would find the member columnEntries.
                if (listed.resultCount() > 0) // a failed folder's column stays empty
                    column->entries()->setEntries(pellara::columnEntries(listed.result(), showHidden, marked));
            });
    }
    _pane = pane;
    if (pane) {
        // setParent hides a widget, hence the show() after it is placed.
        pane->setParent(_strip);
        _row->addWidget(pane);
        pane->show();
    }
    _sizePane();
    _scrollToEnd();
}

// Undoes the fixed width set by _sizePane, which would otherwise stay with the pane in its next
// place. The pane remains a child of the strip until the caller gives it another parent. Does
// nothing when no pane is held or it has already been destroyed.
void ColumnsView::releasePane()
{
    if (!_pane)
        return;
    _row->removeWidget(_pane);
    _pane->setMinimumWidth(0);
    _pane->setMaximumWidth(QWIDGETSIZE_MAX);
    _pane = nullptr;
}

// Empty for a folder without a column, and also while its listing is pending or after it failed.
// The cast holds because show appends nothing but AncestorColumn objects to _columns.
QList<FileEntry> ColumnsView::columnEntries(const QString& folder) const
{
    const qsizetype i = _folders.indexOf(folder);
    if (i < 0)
        return {};
    return static_cast<AncestorColumn*>(_columns.at(i))->entries()->entries();
}

QWidget* ColumnsView::columnWidget(const QString& folder) const
{
    const qsizetype i = _folders.indexOf(folder);
    return i < 0 ? nullptr : _columns.at(i);
}

// Gives the pane the width left beside the columns, but at least columnWidth. With two ancestors a
// viewport of 1000 leaves 1000 - 482 = 518 and nothing scrolls; a viewport of 600 leaves 118, so
// the pane gets 240 and the strip, 722 wide, scrolls.
void ColumnsView::_sizePane()
{
    const int ancestors = int(_folders.size());
    const int available = viewport()->width();
    const int paneWidth = std::max(columnWidth, available - (columnWidth + 1) * ancestors);
    if (_pane)
        _pane->setFixedWidth(paneWidth);
    _strip->setFixedSize((columnWidth + 1) * ancestors + paneWidth, viewport()->height());
}

void ColumnsView::_scrollToEnd()
{
    // Waits for the next turn of the event loop, so that the scroll bar's maximum can take in the
    // strip's new width. With this as the context, the call is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
}

void ColumnsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The viewport has its new size after the base class call. The scroll position is not sent to
    // the end here, unlike in show.
    _sizePane();
}

} // namespace pellara

#include "moc_columns_view.cpp"
