/*
 * Paints the sidebar's rows by hand and turns clicks and keys into calls to `_onRow`. rowRect
 * alone decides where a row lies; painting and hit testing both go through it, so they agree.
 * Three row indexes are kept apart: the selected row, the row under the mouse and the row the
 * keyboard is on. Activating a row only reports it, and the highlight moves when setSelected is
 * called.
 */
#include "explorer/widgets/sidebar.h"
#include "explorer/widgets/sidebar_accessible.h"

#include "ui/brand.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pellara {

namespace {
constexpr int top = 64 + 8;
constexpr int rowHeight = 30;
constexpr int headingHeight = 30;

QString iconName(SidebarIcon icon)
{
    switch (icon) {
    case SidebarIcon::home:
        return QStringLiteral("home");
    case SidebarIcon::desktop:
        return QStringLiteral("desktop_windows");
    case SidebarIcon::documents:
        return QStringLiteral("description");
    case SidebarIcon::downloads:
        return QStringLiteral("download");
    case SidebarIcon::computer:
        return QStringLiteral("laptop");
    case SidebarIcon::trash:
        return QStringLiteral("delete");
    case SidebarIcon::cloud:
        return QStringLiteral("cloud_queue");
    case SidebarIcon::servers:
        return QStringLiteral("dns");
    case SidebarIcon::space:
        return QStringLiteral("pie_chart_outline");
    case SidebarIcon::cleanup:
        return QStringLiteral("cleaning_services");
    case SidebarIcon::docker:
        return QStringLiteral("inventory_2");
    case SidebarIcon::simulators:
        return QStringLiteral("phone_iphone");
    case SidebarIcon::env:
        return QStringLiteral("tune");
    case SidebarIcon::none:
        // There is no default case, so a compiler can warn when a new icon is not handled; `none`
        // falls out to the empty name.
        break;
    }
    return {};
}
} // namespace

Sidebar::Sidebar(QList<SidebarEntry> rows, std::function<void(int)> onRow, QWidget* parent)
    : QWidget(parent)
    , _rows(std::move(rows))
    , _onRow(std::move(onRow))
{
    installSidebarAccessibility(); // before anything asks for this widget's interface
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    // Without tracking, move events arrive only while a button is held, and rows would not light
    // up under the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Barra lateral"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    // Only the header is a child in the layout; the rows are painted from `top` downwards, so the
    // layout knows nothing of them.
    layout->addWidget(new BrandHeader(this));
    layout->addStretch(1);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Sidebar::setSelected(int row)
{
    // Selecting the same row again leaves the keyboard's row where the user moved it.
    if (row == _selected)
        return;
    _selected = row;
    _focusRow = row;
    update();
    notifySidebarSelection(this, row);
}

void Sidebar::activate(int row)
{
    if (row < 0 || row >= _rows.size() || _rows.at(row).isHeading() || !_onRow)
        return;
    // Set before the callback, so that a setSelected made from it has the last word on the
    // keyboard's row.
    _focusRow = row;
    _onRow(row);
}

// Steps over headings. With headings at 0 and 3, going down from 2 lands on 4, while going up from
// 1 passes 0, reaches -1 and leaves the focus row unchanged.
void Sidebar::_moveFocus(int step)
{
    int row = _focusRow;
    do {
        row += step;
    } while (row >= 0 && row < _rows.size() && _rows.at(row).isHeading());
    if (row < 0 || row >= _rows.size())
        return;
    _focusRow = row;
    update();
    notifySidebarFocus(this, row);
}

void Sidebar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        // The arrows move only the focus ring; the section changes on Return, Enter or Space.
        _moveFocus(-1);
        return;
    case Qt::Key_Down:
        _moveFocus(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(_focusRow);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Sidebar::focusInEvent(QFocusEvent* event)
{
    // The keyboard starts from the selected row each time the sidebar gains the focus.
    _focusRow = _selected;
    update();
    QWidget::focusInEvent(event);
}

void Sidebar::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

// Walks the rows from the top, adding 8 pixels above each heading but the first row. For a
// heading, an entry and a heading, the rows start at 72, 102 and 140. An index out of range gives
// an empty rectangle.
QRect Sidebar::rowRect(int row) const
{
    int y = top;
    for (int i = 0; i < _rows.size(); ++i) {
        const bool heading = _rows.at(i).isHeading();
        const int h = heading ? headingHeight : rowHeight;
        if (heading && i > 0)
            y += 8;
        if (i == row)
            return QRect(8, y, width() - 16, h);
        y += h;
    }
    return {};
}

// Gives -1 for the side margins, the gaps above headings and the space below the last row.
// Headings are found too, so callers must rule them out themselves.
int Sidebar::_rowAt(QPoint point) const
{
    for (int i = 0; i < _rows.size(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

void Sidebar::mousePressEvent(QMouseEvent* event)
{
    const int row = _rowAt(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton)
        activate(row);
}

void Sidebar::mouseMoveEvent(QMouseEvent* event)
{
    int row = _rowAt(event->position().toPoint());
    if (row >= 0 && _rows.at(row).isHeading())
        row = -1;
    // Repaints only when the hovered row changes, not at each mouse move.
    if (row != _hover) {
        _hover = row;
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void Sidebar::leaveEvent(QEvent*)
{
    _hover = -1;
    update();
}

void Sidebar::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.surfaceContainer);
    p.fillRect(QRect(width() - 1, 0, 1, height()), c.outlineVariant);
    for (int i = 0; i < _rows.size(); ++i) {
        const SidebarEntry& row = _rows.at(i);
        const QRect r = rowRect(i);
        if (row.isHeading()) {
            QFont f = font();
            f.setPixelSize(11);
            f.setWeight(QFont::DemiBold);
            f.setCapitalization(QFont::AllUppercase);
            f.setLetterSpacing(QFont::PercentageSpacing, 106);
            p.setFont(f);
            p.setPen(c.outline);
            p.drawText(r.adjusted(10, 0, -10, -4), Qt::AlignLeft | Qt::AlignBottom, row.label);
            continue;
        }
        const bool selected = i == _selected;
        // Selection wins over hover: a selected row under the mouse keeps its 16% tint of the
        // primary colour instead of the 6% one.
        if (selected || i == _hover) {
            QColor fill = selected ? c.primary : c.onSurface;
            fill.setAlphaF(selected ? 0.16 : 0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(r), 8, 8);
        }
        if (hasFocus() && i == _focusRow) {
            p.setPen(QPen(c.primary, 2));
            // The brush must be cleared, or the ring would be filled with the colour left from the
            // tint.
            p.setBrush(Qt::NoBrush);
            // The 2-pixel pen is centred on the outline, so insetting it by 1 keeps the ring
            // inside the row.
            p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 7, 7);
        }
        paintMaterialIcon(p, QRectF(r.left() + 10, r.top() + 6, 18, 18), iconName(row.icon),
            selected ? c.primary : c.onSurfaceVariant, 18);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(c.onSurface);
        // The icon spans 10 to 28 from the row's left edge, and the label starts 10 pixels after
        // it.
        const QRect text = r.adjusted(38, 0, -8, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(f).elidedText(row.label, Qt::ElideRight, text.width()));
    }
}

} // namespace pellara

#include "moc_sidebar.cpp"
