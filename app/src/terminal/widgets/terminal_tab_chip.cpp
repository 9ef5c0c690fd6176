/*
 * Draws one terminal's tab and passes clicks and keys to the callbacks in its data. The
 * constructor fixes the width from the title and the marks, and painting walks the same distances
 * from left to right, so the two must change together. The data is not altered after construction;
 * a new state needs a new chip.
 */
#include "terminal/widgets/terminal_tab_chip.h"

#include "terminal/widgets/terminal_controls.h"
#include "ui/accessible_control.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace pellara {

namespace {

constexpr int tabMaxWidth = 230;

} // namespace

TabChip::TabChip(TabChipData data, QWidget* parent)
    : QWidget(parent)
    , _data(std::move(data))
{
    setObjectName(QStringLiteral("terminalTab"));
    // Copied into the lambda, which then answers without reaching back into the chip.
    const bool selected = _data.selected;
    setAccessibleControl(this, { QAccessible::PageTab, _data.select, [selected] { return selected; }, {} });
    setAccessibleName(_data.title);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(_data.follows ? QStringLiteral("Acompanhando o Explorer · botão direito para renomear")
                             : QStringLiteral("Botão direito para renomear"));
    setFixedHeight(26);
    _close = new CompactButton(QStringLiteral("close"), QStringLiteral("Fechar o terminal"), _data.close, 18, this);
    QFont f = font();
    f.setWeight(_data.selected ? QFont::DemiBold : QFont::Normal);
    setFont(f);
    const int textWidth = QFontMetrics(f).horizontalAdvance(_data.title);
    // The lead, the text, a gap of 6, the close button's 18 and a margin of 6. A plain tab with a
    // title 100 wide gets 28 + 100 + 30 = 158; a result over the maximum is cut to it and the
    // title is elided when painted.
    const int width = _lead() + textWidth + 6 + 18 + 6;
    setFixedWidth(std::min(tabMaxWidth, width));
    _close->move(this->width() - 18 - 5, 4);
}

void TabChip::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = s.primary;
    QColor border = s.primary;
    // Selected wins over paired when both are set. With neither, the fill is fully transparent and
    // the border takes the outline colour below.
    fill.setAlphaF(_data.selected ? 0.18 : _data.paired ? 0.09 : 0.0);
    border.setAlphaF(_data.selected ? 0.7 : _data.paired ? 0.35 : 0.0);
    if (!_data.selected && !_data.paired) {
        border = s.outlineVariant;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    qreal x = 8;
    paintMaterialIcon(
        p, QRectF(x, 0, 16, height()), QStringLiteral("terminal"), _data.selected ? s.primary : s.onSurfaceVariant, 15);
    // These steps add up to _lead(): 8 + 20 is its 28, then 16 for the link and 10 for the dot. If
    // they differ, the title is elided too early or leaves a gap.
    x += 20;
    if (_data.follows) {
        paintMaterialIcon(p, QRectF(x, 0, 14, height()), QStringLiteral("link"), s.primary, 13);
        x += 16;
    }
    if (_data.running) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
        x += 10;
    }
    p.setPen(s.onSurface);
    // Keeps the text clear of the close button: at a width of 158 with no marks, 158 - 28 - 28
    // leaves 102.
    const qreal room = width() - x - 18 - 10;
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
        fontMetrics().elidedText(_data.title, Qt::ElideRight, int(room)));
    if (hasFocus()) {
        p.setPen(QPen(s.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

void TabChip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton && _data.rename)
        _data.rename();
    else if (e->button() == Qt::LeftButton && _data.select)
        _data.select();
}

void TabChip::enterEvent(QEnterEvent* e)
{
    // Each entry starts the count again, so leaving and coming back takes another full second.
    _hovered.start();
    QWidget::enterEvent(e);
}

bool TabChip::event(QEvent* e)
{
    // The tab's hint shows after a full second over it.
    if (e->type() == QEvent::ToolTip && _hovered.isValid() && _hovered.elapsed() < 1000) {
        const QPoint at = static_cast<QHelpEvent*>(e)->globalPos();
        QPointer<TabChip> self(this);
        // Waits for what is left of the second: after 700 ms, another 300. The chip may be gone or
        // the pointer elsewhere by then, so both are checked before the hint is shown.
        QTimer::singleShot(1000 - int(_hovered.elapsed()), this, [self, at] {
            if (self && self->underMouse())
                QToolTip::showText(at, self->toolTip(), self);
        });
        return true;
    }
    return QWidget::event(e);
}

void TabChip::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && _data.select)
        _data.select();
    else if (e->key() == Qt::Key_F2 && _data.rename)
        _data.rename();
    else if (e->key() == Qt::Key_Delete && _data.close)
        _data.close();
    else
        QWidget::keyPressEvent(e);
}

} // namespace pellara
