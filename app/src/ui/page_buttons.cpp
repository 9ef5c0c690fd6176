/*
 * Draws the section pages' push buttons from the current theme by writing a style sheet in code.
 * Constructors set the fixed traits, subscribe to the theme's change signal and style once. From
 * then on a theme change, a new style or icon name, or a switch between enabled and disabled leads
 * back to the same restyle step, which rebuilds the sheet from scratch. Style sheets do not
 * recolour icons, so where a button has one it is rendered again in a colour matching its state.
 */
#include "ui/page_buttons.h"

#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QEvent>

namespace pellara {

namespace {

// Writes a colour with its opacity as a fraction, for the translucent layers in the sheets: black
// at 0.12 gives "rgba(0,0,0,0.12)". The alpha held in `c` itself is ignored.
QString rgba(QColor c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace

PageButton::PageButton(Style style, const QString& text, const QString& icon, QWidget* parent)
    : QPushButton(text, parent)
    , _style(style)
    , _iconName(icon)
{
    setCursor(Qt::PointingHandCursor);
    // Inside a QDialog push buttons are auto-default, so Enter could press one that merely has
    // focus; this turns that off.
    setAutoDefault(false);
    setAccessibleName(text);
    // `this` as the receiver ends the connection when the button is destroyed, which matters
    // because the theme is shared and outlives single buttons.
    connect(&Theme::instance(), &Theme::changed, this, &PageButton::_restyle);
    _restyle();
}

void PageButton::setStyleKind(Style style)
{
    _style = style;
    _restyle();
}

void PageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Reacting to the enabled change alone also prevents a loop: setting a style sheet can raise a
    // style change event, which would come back here.
    if (event->type() == QEvent::EnabledChange)
        _restyle();
}

// The sheet covers hover, focus and disabled through its own selectors, but the icon's colour has
// to be chosen here from isEnabled().
void PageButton::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    QColor fg;
    QString css;
    const QString disabledFg = rgba(s.onSurface, 0.38);
    switch (_style) {
    case Style::filled:
        fg = isEnabled() ? s.onPrimary : s.onSurface;
        css = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                             " min-height: 20px; padding: 8px 20px 8px 16px; font-weight: 600; }"
                             "QPushButton:hover { background: %3; }"
                             "QPushButton:focus { outline: none; border: 2px solid %4; }"
                             "QPushButton:disabled { background: %5; color: %6; }")
                  .arg(s.primary.name(), s.onPrimary.name(), s.primary.lighter(112).name(), s.onSurface.name(),
                      rgba(s.onSurface, 0.12), disabledFg);
        break;
    // The 7px vertical padding plus the 1px border equals the filled style's 8px, so both kinds
    // have the same height side by side.
    case Style::outlined:
        fg = isEnabled() ? s.primary : s.onSurface;
        css = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                             " border-radius: 16px; min-height: 20px; padding: 7px 18px 7px 14px; font-weight: 600; }"
                             "QPushButton:hover { background: %3; }"
                             "QPushButton:focus { outline: none; border: 2px solid %1; }"
                             "QPushButton:disabled { color: %4; border-color: %5; }")
                  .arg(s.primary.name(), s.outline.name(), rgba(s.primary, 0.08), disabledFg, rgba(s.onSurface, 0.12));
        break;
    case Style::text:
        fg = isEnabled() ? s.primary : s.onSurface;
        css = QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 12px;"
                             " padding: 4px 10px; font-weight: 600; }"
                             "QPushButton:hover { background: %2; }"
                             "QPushButton:focus { outline: none; background: %2; }"
                             "QPushButton:disabled { color: %3; }")
                  .arg(s.primary.name(), rgba(s.primary, 0.08), disabledFg);
        break;
    }
    setStyleSheet(css);
    // Without an icon name the button stays text only. A disabled icon uses alpha 97 of 255, about
    // 0.38, to match the disabled text.
    if (!_iconName.isEmpty()) {
        setIcon(materialIcon(
            _iconName, isEnabled() ? fg : QColor(s.onSurface.red(), s.onSurface.green(), s.onSurface.blue(), 97), 18));
        setIconSize({ 18, 18 });
    }
}

Chip::Chip(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setCheckable(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, &Chip::_restyle);
    _restyle();
}

// The checked look comes from the :checked selector, so toggling needs no restyle. Placeholder %4
// gives both fill and border colour, which makes the outline merge into a selected chip.
void Chip::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                 " border-radius: 8px; padding: 6px 14px; font-weight: 500; }"
                                 "QPushButton:hover { background: %3; }"
                                 "QPushButton:focus { outline: none; border: 2px solid %5; }"
                                 "QPushButton:checked { background: %4; color: %6; border-color: %4; }")
                      .arg(s.onSurfaceVariant.name(), s.outlineVariant.name(), rgba(s.onSurface, 0.06),
                          s.secondaryContainer.name(), s.primary.name(), s.onSecondaryContainer.name()));
}

IconButton::IconButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QPushButton(parent)
    , _iconName(icon)
{
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // A 32px square with the sheet's 16px radius makes the hover background a full circle, with
    // 6px around the 20px icon.
    setFixedSize(32, 32);
    setIconSize({ 20, 20 });
    setTip(tooltip);
    connect(&Theme::instance(), &Theme::changed, this, &IconButton::_restyle);
    _restyle();
}

void IconButton::setIconName(const QString& icon)
{
    _iconName = icon;
    _restyle();
}

// With no text on the button, the tooltip doubles as the name screen readers announce, so both are
// changed together here.
void IconButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void IconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        _restyle();
}

void IconButton::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    QColor fg = s.onSurfaceVariant;
    // The sheet has no disabled rule, so fading the icon to 0.35 is what shows the disabled state.
    if (!isEnabled())
        fg.setAlphaF(0.35);
    setIcon(materialIcon(_iconName, fg, 20));
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 16px; }"
                                 "QPushButton:hover { background: %1; }"
                                 "QPushButton:focus { outline: none; border: 1px solid %2; }")
                      .arg(rgba(s.onSurface, 0.08), s.primary.name()));
}

} // namespace pellara

#include "moc_page_buttons.cpp"
