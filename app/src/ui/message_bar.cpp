/*
 * Holds one message with its timer and shows it in an overlay. MessageBar changes its text and
 * emits changed(), on which MessageBarView takes the text over, shows or hides itself and works
 * out its place again. Empty text is what marks the bar as hidden. The view belongs to no layout
 * of its parent, so it also watches the parent's resizes.
 */
#include "ui/message_bar.h"

#include "ui/accessible_control.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pellara {

MessageBar& MessageBar::instance()
{
    static MessageBar bar;
    return bar;
}

MessageBar::MessageBar()
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &MessageBar::hide);
}

void MessageBar::show(const QString& text, int ms)
{
    _text = text;
    // Starting a running timer restarts it, so a replacing message gets its full time and not the
    // remainder of the last one.
    _timer.start(ms);
    Q_EMIT changed();
}

void MessageBar::hide()
{
    // Stopped even when no text is shown; changed() is emitted only if there was a message to
    // clear.
    _timer.stop();
    if (_text.isEmpty())
        return;
    _text.clear();
    Q_EMIT changed();
}

MessageBarView::MessageBarView(QWidget* parent, MessageBar& bar)
    : QWidget(parent)
    , _bar(bar)
    , _label(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Read out when it appears or its text changes, as a live region is: an alert named with
    // its message (the name and show events reach the screen reader through the bridge).
    setAccessibleControl(this, { QAccessible::AlertMessage, {}, {}, {} });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 11, 18, 11);
    layout->addWidget(_label);
    // Markup characters in a message are shown as they are.
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    parent->installEventFilter(this);
    connect(&_bar, &MessageBar::changed, this, [this] { _update(); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { _update(); });
    _update();
}

QString MessageBarView::text() const
{
    // Also empty while a parent is hidden, even if the bar still holds a message.
    return isVisible() ? _label->text() : QString();
}

void MessageBarView::_update()
{
    const ColorScheme& s = Theme::instance().scheme();
    _label->setStyleSheet(QStringLiteral("color: %1;").arg(s.inverseOnSurface.name()));
    _label->setText(_bar.text());
    // Named before it is shown, so the alert already carries its message when it appears.
    setAccessibleName(_bar.text());
    setVisible(!_bar.text().isEmpty());
    _place();
    raise();
    update();
}

void MessageBarView::_place()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // In a parent 1000 wide the bar is 560 at x 220; in one 400 wide it is 352 at x 24. The label
    // gets 36 less, for the two side margins of 18.
    const int width = std::min(560, parent->width() - 48);
    _label->setFixedWidth(std::max(80, width - 36));
    // Asked after the label's width is set, since wrapped text decides the height; the size hint
    // serves when the layout gives no height for a width.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((parent->width() - width) / 2, parent->height() - height - 20, width, height);
}

bool MessageBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void MessageBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::instance().scheme().inverseSurface);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace pellara

#include "moc_message_bar.cpp"
