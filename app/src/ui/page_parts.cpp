/*
 * Supplies small building blocks for pages, handed back as child widgets of the given parent.
 * Parts that take a theme colour read it when painting or set it in a small restyle step, run once
 * at creation and again when the theme changes. Removal goes through discardLater, which separates
 * leaving the view from being deleted.
 */
#include "ui/page_parts.h"

#include "ui/progress_controls.h"
#include "ui/theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara {

Divider::Divider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    // paintEvent reads the colour afresh, so a repaint is enough; qOverload<>() picks the update()
    // without arguments.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::instance().scheme().outlineVariant);
}

CenteredMessage::CenteredMessage(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Plain text keeps markup characters in a message, such as a failure text, from being read as
    // formatting.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMargin(24);
    auto restyle = [this] {
        setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
    };
    connect(&Theme::instance(), &Theme::changed, this, restyle);
    restyle();
}

// Accepts null, so callers can pass a view that was not built yet. Hiding comes before unparenting
// because a widget without a parent counts as a window. The pointer must not be used after control
// returns to the event loop.
void discardLater(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QScrollArea* pageScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    // Lets the content follow the viewport's size instead of keeping its own.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget* centredBox(QWidget* child, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The pane takes over `below` through its layout. The spinner needs no start call, since it begins
// turning when shown.
QWidget* loadingPane(QWidget* parent, QWidget* below)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    column->addStretch(1);
    column->addWidget(new Spinner(pane), 0, Qt::AlignCenter);
    if (below) {
        column->addSpacing(12);
        column->addWidget(below);
    }
    column->addStretch(1);
    return pane;
}

QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    auto restyle = [label] {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
    };
    // The label is the context object, so the connection ends with it and the captured pointer is
    // not used after deletion.
    QObject::connect(&Theme::instance(), &Theme::changed, label, restyle);
    restyle();
    return label;
}

// Sets just the font and no colour, so unlike mutedLabel it needs no theme connection.
QLabel* titleLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setAccessibleName(text);
    return label;
}

} // namespace pellara

#include "moc_page_parts.cpp"
