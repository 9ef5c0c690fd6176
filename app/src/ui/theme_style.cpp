/*
 * Wraps the Fusion style and takes over the drawing of check box indicators and menu outlines,
 * using colours from the option's palette. Other primitive elements pass through to Fusion
 * unchanged.
 */
#include "ui/theme_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace pellara {

ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void ThemeStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = option->palette;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case PE_IndicatorCheckBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the outline and for the focus ring, which grows back by the
        // same 1.5 pixels.
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        const QColor accent = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
        painter->setPen(QPen(on || partial ? accent : pal.color(QPalette::Dark), 1.5));
        painter->setBrush(on || partial ? accent : pal.color(QPalette::Base));
        painter->drawRoundedRect(box, 3, 3);
        if (on || partial) {
            painter->setPen(
                QPen(pal.color(QPalette::HighlightedText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            // Partial is tested first, so it wins over ticked and draws a dash.
            if (partial) {
                painter->drawLine(
                    QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
            } else {
                // The points are fractions of the box, so the tick scales with it. A 16-pixel
                // indicator has a 13-pixel box, and the tick's lowest point lies about 5.5 across
                // and 9.4 down.
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
                tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
                painter->drawPath(tick);
            }
        }
        if (option->state & State_HasFocus) {
            painter->setPen(QPen(accent, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
        }
        painter->restore();
        return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu:
        // A panel needs Fusion's background under the new outline. For a frame, Fusion is skipped
        // so that its own outline does not show as well.
        if (element == PE_PanelMenu)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setPen(pal.color(QPalette::Dark));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the one-pixel line within the rectangle.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

} // namespace pellara

#include "moc_theme_style.cpp"
