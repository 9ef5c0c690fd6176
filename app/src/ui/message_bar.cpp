/*
 * Holds one message with an optional action and a timer, and draws it in a view over the parent's
 * bottom edge. `show` and `hide` change the state and emit `changed`; the view answers by copying
 * text, label and colours and placing itself again. The view keeps no message of its own, and its
 * button goes back through `runAction`.
 */
#include "ui/message_bar.h"

#include "ui/accessible_control.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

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
    // The empty action also removes the button of the message being replaced.
    show(text, MessageAction {}, ms);
}

void MessageBar::show(const QString& text, MessageAction action, int ms)
{
    _text = text;
    _action = std::move(action);
    // Restarts a running timer, so a replacement gets its full time: shown 3 seconds into a
    // 4-second message, it stays until second 7.
    _timer.start(ms);
    Q_EMIT changed();
}

void MessageBar::hide()
{
    _timer.stop();
    _action = {};
    // With nothing shown there is no change to announce.
    if (_text.isEmpty())
        return;
    _text.clear();
    Q_EMIT changed();
}

void MessageBar::runAction()
{
    // Taken out before `hide`, which clears the action. Hiding comes before running so that a
    // message shown by the action itself stays up.
    const std::function<void()> run = std::move(_action.run);
    hide();
    if (run)
        run();
}

// `parent` must not be null: its resize events are filtered to keep the bar in place. The closing
// `_update` picks up a message already being shown.
MessageBarView::MessageBarView(QWidget* parent, MessageBar& bar)
    : QWidget(parent)
    , _bar(bar)
    , _label(new QLabel(this))
    , _button(new QPushButton(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Read out when it appears or its text changes, as a live region is: an alert named with
    // its message (the name and show events reach the screen reader through the bridge).
    setAccessibleControl(this, { QAccessible::AlertMessage, {}, {}, {} });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 11, 18, 11);
    layout->addWidget(_label, 1);
    layout->addWidget(_button);
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _button->setFlat(true);
    _button->setCursor(Qt::PointingHandCursor);
    connect(_button, &QPushButton::clicked, this, [this] { _bar.runAction(); });
    parent->installEventFilter(this);
    connect(&_bar, &MessageBar::changed, this, [this] { _update(); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { _update(); });
    _update();
}

QString MessageBarView::text() const
{
    return isVisible() ? _label->text() : QString();
}

void MessageBarView::_update()
{
    const ColorScheme& s = Theme::instance().scheme();
    _label->setStyleSheet(QStringLiteral("color: %1;").arg(s.inverseOnSurface.name()));
    _label->setText(_bar.text());
    setAccessibleName(_bar.text());
    // The action in the primary colour of the opposite scheme, which reads on the inverse surface.
    const QColor action = ColorScheme::fromSeed(QColor::fromRgba(seedColor), !s.dark).primary;
    _button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; font-weight: 600; }")
            .arg(action.name()));
    _button->setText(_bar.actionLabel());
    _button->setAccessibleName(_bar.actionLabel());
    // Set before `_place`, which reserves room for the button according to this flag.
    _button->setVisible(!_bar.actionLabel().isEmpty());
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
    const int width = std::min(560, parent->width() - 48);
    // `isVisibleTo` asks whether the button would show along with the bar, so the answer holds
    // while the bar itself is hidden.
    const int button = _button->isVisibleTo(this) ? _button->sizeHint().width() + layout()->spacing() : 0;
    // The 36 is the layout's two side margins of 18. In a parent 800 wide the bar is 560 at x 120;
    // a button taking 86 with its spacing leaves the label 438. A parent 400 wide gives a bar of
    // 352.
    _label->setFixedWidth(std::max(80, width - 36 - button));
    // The label wraps, so the height depends on the width fixed above; the size hint serves when
    // the layout reports no such height.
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
