/*
 * Supplies themed buttons, toggles, progress marks, labels and a confirmation dialog. Colours
 * reach them in two ways: style sheets have them written in and are rebuilt when the theme
 * changes, while painted widgets read the scheme in paintEvent and only need an update. Icons are
 * pixmaps of a fixed colour, so the buttons remake them along with the sheet. confirm() puts the
 * dialog behind a coroutine that yields true only for acceptance.
 */
#include "ui/page_controls.h"

#include "core/async.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara {

namespace {

const ColorScheme& scheme()
{
    return Theme::instance().scheme();
}

// A colour's plain name() drops its alpha, so translucent colours are written out in this form,
// with `alpha` from 0 to 1.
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
    // In a dialog, push buttons are auto-default unless told otherwise and could take over Enter;
    // _ConfirmDialog names its default button itself.
    setAutoDefault(false);
    setAccessibleName(text);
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
    // The sheet's :disabled rule covers the text, but the icon has its colour painted in and must
    // be made again.
    if (event->type() == QEvent::EnabledChange)
        _restyle();
}

void PageButton::_restyle()
{
    const ColorScheme& s = scheme();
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
    case Style::outlined:
        fg = isEnabled() ? s.primary : s.onSurface;
        // The padding of 7 plus the border of 1 equals the filled style's padding of 8, so both
        // are 20 + 16 = 36 pixels high at their minimum.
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
    if (!_iconName.isEmpty()) {
        // An alpha of 97 out of 255 is about 0.38, matching the disabled text.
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

void Chip::_restyle()
{
    const ColorScheme& s = scheme();
    // The rules weigh the same, so the later one wins: a checked chip keeps its checked background
    // while hovered.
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
    setFixedSize(32, 32);
    setIconSize({ 20, 20 });
    setTip(tooltip);
    connect(&Theme::instance(), &Theme::changed, this, &IconButton::_restyle);
    _restyle();
}

void IconButton::setIconName(const QString& icon)
{
    // The sheet doesn't depend on the name, but _restyle is also where the icon is made.
    _iconName = icon;
    _restyle();
}

void IconButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    // The button has no text, so the tooltip is also what a screen reader announces.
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
    const ColorScheme& s = scheme();
    QColor fg = s.onSurfaceVariant;
    // Fades only the icon, the one thing this button shows at rest.
    if (!isEnabled())
        fg.setAlphaF(0.35);
    setIcon(materialIcon(_iconName, fg, 20));
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 16px; }"
                                 "QPushButton:hover { background: %1; }"
                                 "QPushButton:focus { outline: none; border: 1px solid %2; }")
                      .arg(rgba(s.onSurface, 0.08), s.primary.name()));
}

void paintTick(QPainter& p, const QRectF& box, Qt::CheckState state, bool enabled)
{
    const ColorScheme& s = scheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(enabled ? 1.0 : 0.38);
    // A 2-pixel pen reaches 1 pixel to each side of its path, so the inset keeps the outline
    // within `box`: 18 becomes 16.
    const QRectF r = box.adjusted(1, 1, -1, -1);
    if (state == Qt::Unchecked) {
        p.setPen(QPen(s.onSurfaceVariant, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 2.5, 2.5);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawRoundedRect(r, 2.5, 2.5);
        // A partly checked box gets the same filled square with a dash in place of the tick.
        paintMaterialIcon(
            p, box, state == Qt::Checked ? QStringLiteral("check") : QStringLiteral("remove"), s.onPrimary, 16);
    }
    p.restore();
}

TickBox::TickBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize TickBox::sizeHint() const
{
    // Box of 18, gap of 12, the text and 4 to spare: text 100 wide asks for 134. paintEvent starts
    // the text at the same 18 + 12 = 30.
    return { 18 + 12 + fontMetrics().horizontalAdvance(text()) + 4, std::max(24, fontMetrics().height() + 4) };
}

bool TickBox::hitButton(const QPoint& pos) const
{
    // The whole widget takes clicks. The inherited test follows the platform style's own layout,
    // which is not the one painted here.
    return rect().contains(pos);
}

void TickBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Centred vertically: at a height of 24 the box starts at y 3.
    const QRectF box(0, (height() - 18) / 2.0, 18, 18);
    paintTick(p, box, checkState(), isEnabled());
    const ColorScheme& s = scheme();
    QColor fg = s.onSurface;
    if (!isEnabled())
        fg.setAlphaF(0.38);
    p.setPen(fg);
    p.drawText(QRect(30, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), 4, 4);
    }
}

Switch::Switch(QWidget* parent, qreal scale)
    : QAbstractButton(parent)
    , _scale(scale)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize Switch::sizeHint() const
{
    return QSize(qRound(44 * _scale), qRound(26 * _scale));
}

void Switch::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF full(44 * _scale, 26 * _scale);
    // The track is centred in whatever size the widget is given. At scale 1 it is 44 by 26, and 42
    // by 24 after the inset for its outline, which makes the end radius 12.
    QRectF track(QPointF((width() - full.width()) / 2, (height() - full.height()) / 2), full);
    track.adjust(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const bool on = isChecked();
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    p.setPen(on ? Qt::NoPen : QPen(s.outline, 1.5));
    p.setBrush(on ? s.primary : s.surfaceContainerHighest);
    p.drawRoundedRect(track, r, r);
    // The knob is larger when on: 18 across against 14 for a track 24 high. Its centre lies one
    // radius in from the end, so it sits concentric with the rounded cap.
    const qreal knob = on ? track.height() - 6 : track.height() - 10;
    const qreal cx = on ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? s.onPrimary : s.outline);
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary, 1.5));
        // The ring's radius grows by the same 1.5 as its rectangle, which keeps it parallel to the
        // track.
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), r + 1.5, r + 1.5);
    }
}

Spinner::Spinner(QWidget* parent, int size)
    : QWidget(parent)
    , _size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Carregando"));
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms makes 60 steps a turn, a little under a second.
        _angle = (_angle + 6) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    // The timer runs only between show and hide, so a hidden spinner causes no wake-ups.
    _timer.start();
}

void Spinner::hideEvent(QHideEvent*)
{
    _timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = 3;
    // Inset by the pen's width so the stroke isn't cut off at the edge.
    QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    p.setPen(QPen(scheme().primary, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // 270-degree arc turn clockwise.
    p.drawArc(r, -_angle * 16, 270 * 16);
}

UsageBar::UsageBar(QWidget* parent, int height)
    : QWidget(parent)
    , _height(height)
{
    setFixedHeight(height);
    setMinimumWidth(60);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // 120 steps of 16 ms make one pass about 1.9 seconds long.
        _phase = (_phase + 1) % 120;
        update();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void UsageBar::setRatio(double ratio)
{
    // Out-of-range ratios are held to the ends: 1.3 shows as a full bar.
    _ratio = std::clamp(ratio, 0.0, 1.0);
    update();
}

void UsageBar::setIndefinite(bool on)
{
    // The ratio is kept meanwhile and shows again once this is turned off.
    _indefinite = on;
    if (on)
        _timer.start();
    else
        _timer.stop();
    update();
}

void UsageBar::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(s.surfaceContainerHighest);
    p.drawRoundedRect(r, radius, radius);
    QColor fill = s.primary;
    // From 90% the fill takes the error colour; the indefinite bar has no meaningful ratio and
    // keeps the primary one.
    if (!_indefinite && _ratio >= 0.9)
        fill = s.error;
    p.setBrush(fill);
    if (_indefinite) {
        const qreal span = r.width() * 0.3;
        // The segment starts just outside the left edge and leaves on the right. In a bar 200 wide
        // it is 60 long, with x at -60 in phase 0, 70 in phase 60 and about 198 in phase 119; the
        // clip hides what is outside.
        const qreal x = (r.width() + span) * (_phase / 120.0) - span;
        p.setClipRect(r);
        p.drawRoundedRect(QRectF(x, r.top(), span, r.height()), radius, radius);
    } else if (_ratio > 0) {
        // Never narrower than the bar is high, so the ends stay round: at 1% of a bar 200 by 8,
        // the fill is 8 wide and not 2. A ratio of zero draws none.
        p.drawRoundedRect(
            QRectF(r.left(), r.top(), std::max(r.height(), r.width() * _ratio), r.height()), radius, radius);
    }
}

Divider::Divider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), scheme().outlineVariant);
}

CenteredMessage::CenteredMessage(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    // Lets the user select the message to copy it.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMargin(24);
    auto restyle = [this] { setStyleSheet(QStringLiteral("color: %1;").arg(scheme().onSurfaceVariant.name())); };
    connect(&Theme::instance(), &Theme::changed, this, restyle);
    restyle();
}

// Takes a widget off the page at once but deletes it from the event loop, so a widget can be
// discarded from a handler of its own signal. Losing its parent means later walks over the
// parent's children no longer meet it. Null is accepted.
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
    // The content is resized with the viewport, so its layout follows the width of the page.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget* loadingPane(QWidget* parent, QWidget* below)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    // Equal stretches above and below keep the content in the vertical middle.
    column->addStretch(1);
    column->addWidget(new Spinner(pane), 0, Qt::AlignCenter);
    if (below) {
        column->addSpacing(12);
        // The layout makes `below` a child of the pane, so it is destroyed with it.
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
    auto restyle
        = [label] { label->setStyleSheet(QStringLiteral("color: %1;").arg(scheme().onSurfaceVariant.name())); };
    // The label is the connection's context: once it is destroyed the theme no longer calls the
    // lambda, which holds a bare pointer to it.
    QObject::connect(&Theme::instance(), &Theme::changed, label, restyle);
    restyle();
    return label;
}

QLabel* titleLabel(const QString& text, QWidget* parent, int pixelSize)
{
    // Sets no colour of its own, so it takes one from the surrounding style sheet, such as the
    // QLabel rule of _ConfirmDialog.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setAccessibleName(text);
    return label;
}

_ConfirmDialog::_ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText)
    : QDialog(parent)
{
    // Must match the selector in _restyle, or the background rule won't find the dialog.
    setObjectName(QStringLiteral("confirmDialog"));
    // A window takes the application's font, not its parent's: keep the page's face.
    if (parent)
        setFont(parent->font());
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto* heading = titleLabel(title, this, 18);
    layout->addWidget(heading);
    _text = new QLabel(text, this);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    // The bounds keep short questions from making a narrow dialog and wrap long ones at 460
    // pixels.
    _text->setMinimumWidth(360);
    _text->setMaximumWidth(460);
    layout->addWidget(_text);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    _cancel = new PageButton(PageButton::Style::text, QStringLiteral("Cancelar"), {}, this);
    _confirm = new PageButton(PageButton::Style::filled, confirmText, {}, this);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(&Theme::instance(), &Theme::changed, this, &_ConfirmDialog::_restyle);
    _restyle();
    // Enter keeps things as they are unless the focus is moved to the confirmation.
    _cancel->setDefault(true);
    _cancel->setFocus(Qt::OtherFocusReason);
}

QString _ConfirmDialog::text() const
{
    return _text->text();
}

void _ConfirmDialog::_restyle()
{
    const ColorScheme& s = scheme();
    // The background is tied to the object name so it applies to the dialog alone, while the
    // QLabel rule reaches the heading and the text inside it.
    setStyleSheet(QStringLiteral("#confirmDialog { background: %1; } QLabel { color: %2; }")
                      .arg(s.surfaceContainerHigh.name(), s.onSurface.name()));
}

// Asks a yes/no question without blocking: the coroutine is suspended until the dialog is answered
// or destroyed. The strings are taken by value because a coroutine copies its value parameters
// into its frame, where they outlive the caller's temporaries.
QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString confirmText)
{
    auto* dialog = new _ConfirmDialog(parent, title, text, confirmText);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog destroyed with its parent emits no finished(): its destruction answers false.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        // The first answer stands. After a normal close the dialog is deleted too, and the
        // destroyed handler then finds the future finished and leaves the result alone.
        if (promise->future().isFinished())
            return;
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    // The handlers share ownership of the promise, so it is still there when the dialog is being
    // torn down; the lambda touches nothing of the dialog itself.
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished())
            return;
        promise->addResult(false);
        promise->finish();
    });
    // open() shows the dialog window-modal and returns at once, unlike exec(), so no nested event
    // loop runs.
    dialog->open();
    co_return co_await settled(promise->future());
}

} // namespace pellara

#include "moc_page_controls.cpp"
