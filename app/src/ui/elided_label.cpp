/*
 * Shortens the text at paint time to the current width, so a resize needs no other work and text()
 * stays whole. The size hint asks for the full text's width, but the ignored horizontal policy and
 * the zero minimum let a layout give it less.
 */
#include "ui/elided_label.h"

#include <QPainter>

namespace pellara {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , _text(text)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    // Screen readers get the full text, even while the painted one is cut.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    _color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(_text), fontMetrics().height() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, fontMetrics().height() };
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(_color.isValid() ? _color : palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(_alignment), fontMetrics().elidedText(_text, Qt::ElideRight, width()));
}

} // namespace pellara

#include "moc_elided_label.cpp"
