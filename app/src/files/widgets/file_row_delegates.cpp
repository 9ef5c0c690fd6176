/*
 * Draws the entries of the files pane as rows or as icon cells, and the header above the rows.
 * Plain geometry functions turn a rectangle into the places of icon, name and columns, and the
 * delegates and the header draw into those places, so a layout change belongs in the functions.
 * The delegates hold no entries of their own: a paint takes the entry from the model row and reads
 * the selection, and for rows the view mode and tree depth, from the shared FilesPaneState, which
 * must therefore outlive them.
 */
#include "files/widgets/file_row_delegates.h"

#include "core/format_bytes.h"
#include "files/entry_model.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/item_pictures.h"
#include "files/widgets/file_icons.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QPainter>
#include <QTextLayout>

namespace pellara::detail {

namespace {

constexpr int sizeWidth = 90;
constexpr int dateWidth = 140;
constexpr int sidePadding = 12;
constexpr int indentStep = 16;
constexpr int arrowSlot = 20;
constexpr int rowIcon = 22;

QColor tint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// Works from the left edge to the name and from the right edge inwards, and gives the name what is
// left between. In list mode a row 500 wide at x 0 has its icon at 12, the name from 42, the date
// at 348 to 487 and the size at 258 to 347, which leaves 207 for the name. Rectangles that are not
// set stay empty, and the painting code tests for that.
RowGeometry rowGeometry(const QRect& r, ViewMode mode, bool columnsStyle, int depth)
{
    RowGeometry g;
    int x = r.left() + sidePadding;
    // The slot is taken for files as well as folders, so names at one depth line up; paint() draws
    // the arrow for folders alone.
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
        // The name keeps its minimum and gives way last: in a narrow row the date goes first,
        // then the size. Decided on the row's width alone, so every row and the header agree.
        const int room = r.right() - r.left() - (sidePadding + arrowSlot + rowIcon + 8) - sidePadding - nameMinWidth;
        // With the constants above, room is the row's width less 195: the date shows from a width
        // of 433 and the size from 293. Depth is left out of it, so in a deep tree row the name
        // can still fall under nameMinWidth.
        if (room >= sizeWidth + 8 + dateWidth) {
            g.date = QRect(right - dateWidth + 1, r.top(), dateWidth, r.height());
            right -= dateWidth;
        }
        if (room >= sizeWidth + 8) {
            g.size = QRect(right - sizeWidth + 1, r.top(), sizeWidth, r.height());
            right -= sizeWidth + 8;
        }
    } else {
        // Room for the 18 pixel chevron that paint() draws at the right edge, and 4 pixels between
        // it and the name.
        right -= 22;
    }
    // A deep or narrow row can push x past right; the width then stops at 0 instead of turning
    // negative.
    g.name = QRect(x, r.top(), std::max(0, right - x), r.height());
    return g;
}

RowDelegate::RowDelegate(FilesPaneState& state, bool columnsStyle, EntryModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , _state(state)
    , _columnsStyle(columnsStyle)
    , _pictures(*new ItemPictures(model, columnsStyle ? columnIconSize : rowIcon, false, this))
{
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast is unchecked, so the view must show an EntryModel directly, with no proxy model
    // between.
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
    const RowGeometry g
        = rowGeometry(r, _state.mode(), _columnsStyle, _state.mode() == ViewMode::tree ? _state.tree().depthOf(e) : 0);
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
    const QString name = m.elidedText(e.name, Qt::ElideRight, g.name.width());
    p->drawText(g.name, Qt::AlignVCenter | Qt::AlignLeft, name);
    // A search result's folder follows its name, dimmed, in what room is left.
    const QString folder = index.data(EntryModel::FolderRole).toString();
    const int gap = 8;
    const int folderLeft = g.name.left() + m.horizontalAdvance(name) + gap;
    // The folder is dropped unless more than 8 pixels remain between the gap and the name's right
    // edge, so a name that nearly fills its rectangle stands alone.
    if (!folder.isEmpty() && folderLeft < g.name.right() - gap) {
        QFont small = f;
        small.setPixelSize(12);
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        const QRect room(folderLeft, g.name.top(), g.name.right() - folderLeft, g.name.height());
        p->drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(small).elidedText(folder, Qt::ElideMiddle, room.width()));
        p->setFont(f);
    }
    if (_columnsStyle) {
        if (e.isDir)
            paintMaterialIcon(*p, QRectF(r.right() - sidePadding - 18, r.top() + 6, 18, 18),
                QStringLiteral("chevron_right"), c.onSurfaceVariant, 18);
    } else {
        f.setPixelSize(12);
        p->setFont(f);
        p->setPen(c.onSurfaceVariant);
        if (!g.size.isEmpty())
            p->drawText(g.size.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                e.isDir ? QStringLiteral("--") : formatBytes(e.size));
        if (!g.date.isEmpty())
            p->drawText(g.date.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, formatDate(e.modified));
    }
    p->restore();
}

namespace {

// Inside a cell: the selection's inset, then the room kept above the picture and below the name.
constexpr int gridInset = 4;
constexpr int gridMargin = 6;
constexpr int gridLabelGap = 4;
constexpr int gridLabelLines = 2;

// Height of picture, gap and two label lines, whatever the name's length; gridCellHeight() and
// gridGeometry() share it so that the cell has room for what is placed in it.
int gridBlockHeight(const QFontMetrics& label)
{
    return gridIcon + gridLabelGap + gridLabelLines * label.lineSpacing();
}

} // namespace

QFont gridLabelFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

// At a line spacing of 17 the block is 72 + 4 + 34 = 110 and the spacing around it adds 20, so a
// cell 128 wide becomes 130 high; at 15 it needs 126 and stays square at 128.
int gridCellHeight(int width, const QFontMetrics& label)
{
    return std::max(width, gridBlockHeight(label) + 2 * (gridInset + gridMargin));
}

GridGeometry gridGeometry(const QRect& cell, const QFontMetrics& label)
{
    const QRect r = cell.adjusted(gridInset, gridInset, -gridInset, -gridInset);
    // Centres the block, but keeps at least gridMargin above it when the cell is too low, so that
    // an overflow falls at the bottom.
    const int iconTop = r.top() + std::max(gridMargin, (r.height() - gridBlockHeight(label)) / 2);
    GridGeometry g;
    g.icon = QRect(r.left() + (r.width() - gridIcon) / 2, iconTop, gridIcon, gridIcon);
    g.label = QRect(r.left() + gridMargin, g.icon.bottom() + 1 + gridLabelGap, r.width() - 2 * gridMargin,
        gridLabelLines * label.lineSpacing());
    return g;
}

GridDelegate::GridDelegate(FilesPaneState& state, ItemPictures& pictures, QObject* parent)
    : QStyledItemDelegate(parent)
    , _state(state)
    , _pictures(pictures)
{
}

// The cell size is read from the pane's keyboard navigation, so the drawn grid and the navigation
// share one size.
QSize GridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return { _state.nav().cellWidth(), _state.nav().cellHeight() };
}

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const EntryModel*>(index.model());
    const FileEntry& e = model->at(index.row());
    const ColorScheme& c = Theme::instance().scheme();
    const QFont f = gridLabelFont(option.font);
    const QFontMetrics m(f);
    const GridGeometry g = gridGeometry(option.rect, m);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (_state.selection().contains(e)) {
        p->setPen(Qt::NoPen);
        p->setBrush(tint(c.primary, 0.18));
        p->drawRoundedRect(QRectF(option.rect.adjusted(gridInset, gridInset, -gridInset, -gridInset)), 10, 10);
    }
    paintItemPicture(*p, g.icon, e, _pictures.picture(index));
    p->setFont(f);
    p->setPen(c.onSurface);
    const QRect& text = g.label;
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
        // Just the first line is laid out, to find where to cut the name; the rest goes through
        // elidedText(), since QTextLayout does not elide.
        QTextLine line = layout.createLine();
        line.setLineWidth(text.width());
        const int cut = std::max(1, line.textLength());
        layout.endLayout();
        first = e.name.left(cut).trimmed();
        second = m.elidedText(e.name.mid(cut), Qt::ElideRight, text.width());
    }
    p->drawText(QRect(text.left(), text.top(), text.width(), m.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, first);
    if (!second.isEmpty())
        p->drawText(QRect(text.left(), text.top() + m.lineSpacing(), text.width(), m.lineSpacing()),
            Qt::AlignHCenter | Qt::AlignTop, second);
    p->restore();
}

RowHeader::RowHeader(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(28);
}

void RowHeader::paintEvent(QPaintEvent*)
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
    // The rows are as wide as the header less the scroll bar beside them.
    const int scrollbar = property("scrollbarWidth").toInt();
    // Mode and depth do not affect the size and date columns, so list mode at depth 0 serves for
    // tree rows too. The scroll bar's width comes from a dynamic property that FilesPane sets;
    // until then it reads as 0.
    const RowGeometry g = rowGeometry(QRect(0, 0, width() - scrollbar, height()), ViewMode::list, false, 0);
    p.drawText(
        QRect(sidePadding, 0, g.name.right(), height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Nome"));
    if (!g.size.isEmpty())
        p.drawText(g.size.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Tamanho"));
    if (!g.date.isEmpty())
        p.drawText(g.date.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Modificado"));
}

} // namespace pellara::detail
