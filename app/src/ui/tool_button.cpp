/*
 * Draws a toolbar button from its stored state and groups such controls in a capsule with shared
 * arrow-key movement. The setters record state and ask for a repaint, and paintEvent combines that
 * state with the current scheme. Mouse, Return or Enter, and a screen reader's press all go
 * through click(), whose signal runs the stored action. ToolGroup lays its controls out in a row
 * and hands the same list to its ArrowGroup.
 */
#include "ui/tool_button.h"

#include "core/badge_text.h"
#include "ui/accessible_control.h"
#include "ui/keyboard_focus.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellara {

ToolButton::ToolButton(QString icon, const QString& tooltip, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(std::move(icon))
    , _action(std::move(action))
{
    // Before the name is set (that may already create the interface). Ours offers the press
    // alone, so a screen reader's action does what a click does.
    setAccessibleControl(this, _accessible());
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(bool(_action));
    // The lambda looks up _action at the time of the click, so setAction can replace it without
    // connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action)
            _action();
    });
}

// Builds the description a screen reader gets. Its callbacks capture this and read the live state,
// so a change of _selected needs no new registration; `checked` is filled in just for a button
// that has become selectable.
AccessibleControl ToolButton::_accessible()
{
    AccessibleControl control { .role = QAccessible::Button, .press = [this] {
                                   if (isEnabled())
                                       click();
                               } };
    if (_selectable)
        control.checked = [this] { return _selected; };
    return control;
}

void ToolButton::setAction(std::function<void()> action)
{
    _action = std::move(action);
    setEnabled(bool(_action));
    update();
}

void ToolButton::setActive(bool active)
{
    _active = active;
    update();
}

void ToolButton::setSelected(bool selected)
{
    _selected = selected;
    // The first call makes the button selectable for good, even when it passes false. The control
    // registered by the constructor had no `checked` callback, so it is registered once more,
    // after _selected holds its new value.
    if (!_selectable) {
        _selectable = true; // from now on it reads as checked or not
        setAccessibleControl(this, _accessible());
    }
    update();
}

void ToolButton::setBadge(int number, bool emphasis)
{
    _badge = number;
    _emphasis = emphasis;
    update();
}

void ToolButton::setMirrored(bool mirror)
{
    _mirror = mirror;
    update();
}

void ToolButton::setLabel(const QString& text, bool menuArrow)
{
    _label = text;
    _menuArrow = menuArrow;
    // Label and arrow change sizeHint, so the layout has to be told as well; a repaint alone would
    // leave the old width.
    updateGeometry();
    update();
}

QString ToolButton::badge() const
{
    return badgeText(_badge);
}

QSize ToolButton::sizeHint() const
{
    // 36 is the 20-wide icon with 8 on either side. A label 40 wide makes it 82, and the menu
    // arrow 96. The font set here must match the one in paintEvent, or the label would be measured
    // wrongly.
    int width = 36;
    if (!_label.isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        width += QFontMetrics(f).horizontalAdvance(_label) + 6;
    }
    if (_menuArrow)
        width += 14;
    return { width, 34 };
}

bool ToolButton::event(QEvent* event)
{
    // setToolTip sends this event, so changing the tooltip later renames the button for screen
    // readers too. The event still goes on to the base class.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void ToolButton::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out. With Ctrl,
    // Shift or another modifier held, the key goes to the base class instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToolButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void ToolButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void ToolButton::enterEvent(QEnterEvent*)
{
    _hover = true;
    update();
}

void ToolButton::leaveEvent(QEvent*)
{
    _hover = false;
    update();
}

void ToolButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor iconColor = c.onSurfaceVariant;
    // The order sets the precedence: disabled wins over selected, and selected over active and
    // hover. A disabled button therefore gets no fill even while selected.
    if (!isEnabled()) {
        iconColor.setAlphaF(0.35);
    } else if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(box, 9, 9);
        iconColor = c.onPrimary;
    } else {
        if (_active)
            iconColor = c.primary;
        if (_hover || isDown()) {
            QColor hover = c.onSurface;
            hover.setAlphaF(isDown() ? 0.12 : 0.07);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(box, 9, 9);
        }
    }
    // A button 34 high gets a 20-pixel icon box; one 20 high gets 16, with the glyph drawn at 14.
    const int iconSize = std::min(20, height() - 4);
    const bool bare = _label.isEmpty() && !_menuArrow;
    const QRectF iconRect = bare ? QRectF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0, iconSize, iconSize)
                                 : QRectF(8, (height() - iconSize) / 2.0, iconSize, iconSize);
    paintMaterialIcon(p, iconRect, _icon, iconColor, iconSize <= 16 ? iconSize - 2 : iconSize, _mirror);
    // The icon ends at 28 and the label starts 4 further on. With a label 40 wide the arrow spans
    // 76 to 92, inside the 96 that sizeHint asks for.
    qreal x = 32;
    if (!_label.isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(_selected ? c.onPrimary : (isEnabled() ? c.onSurface : iconColor));
        const qreal w = QFontMetrics(f).horizontalAdvance(_label);
        p.drawText(QRectF(x, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
        x += w + 4;
    }
    if (_menuArrow)
        paintMaterialIcon(p, QRectF(x, 9, 16, 16), QStringLiteral("expand_more"), iconColor, 16);

    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }

    // Painted last so that the badge lies over the icon, the fill and the focus ring.
    const QString text = badge();
    if (!text.isEmpty()) {
        QFont f = font();
        f.setPixelSize(9);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        // The minimum width equals the height, so a short text gets a circle: 5 wide stays at 14,
        // while 12 wide grows to 19.
        const qreal w = std::max<qreal>(14, QFontMetrics(f).horizontalAdvance(text) + 7);
        const QRectF badgeRect(width() - w - 1, 1, w, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(_emphasis ? c.primary : c.secondaryContainer);
        p.drawRoundedRect(badgeRect, 7, 7);
        p.setPen(_emphasis ? c.onPrimary : c.onSecondaryContainer);
        p.drawText(badgeRect, Qt::AlignCenter, text);
    }
}

ToolGroup::ToolGroup(QWidget* parent)
    : QWidget(parent)
    , _row(new QHBoxLayout(this))
    , _arrows(new ArrowGroup(this))
{
    _row->setContentsMargins(2, 2, 2, 2);
    _row->setSpacing(0);
    // The 34 of a button plus the margins of 2 above and below.
    setFixedHeight(38);
}

void ToolGroup::add(QWidget* control)
{
    _row->addWidget(control);
    _controls.append(control);
    // The first selected ToolButton becomes the Tab stop; other kinds of widget take part in the
    // arrow movement but are not considered here. With none selected, stop stays null. The list is
    // in the order of the adds, like the row.
    QWidget* stop = nullptr;
    for (QWidget* w : std::as_const(_controls))
        if (auto* b = qobject_cast<ToolButton*>(w); b && b->isSelected() && !stop)
            stop = b;
    _arrows->setMembers(_controls, stop);
}

void ToolGroup::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.onSurface;
    fill.setAlphaF(c.dark ? 0.06 : 0.035);
    QColor line = c.outlineVariant;
    line.setAlphaF(0.6);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    // Half a pixel of inset puts the 1-wide outline on whole pixels instead of blurring it over
    // two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace pellara

#include "moc_tool_button.cpp"
