/*
 * Paints small controls by hand and supplies matching labels and a non-blocking confirmation. The
 * setters store values and request a repaint, and each paintEvent reads the theme's colours
 * afresh, so a theme change needs no more than an update. Labels work differently: their colour is
 * fixed in their palette when made, so restyleLabels has to be called after a theme change.
 */
#include "ui/card_controls.h"

#include "ui/confirm_dialog.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int glyphSize = 18;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

PillButton::PillButton(PillKind kind, QString icon, const QString& text, QWidget* parent)
    : QPushButton(parent)
    , _kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setContent(std::move(icon), text);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PillButton::setContent(QString icon, const QString& text)
{
    _icon = std::move(icon);
    // An icon-only button draws no text, so its label is cleared and the text goes to the tooltip.
    if (_kind == PillKind::icon) {
        setToolTip(text);
        _label.clear();
    } else {
        _label = text;
    }
    setAccessibleName(text);
    // sizeHint depends on the icon and label, so the layout has to measure again; a repaint alone
    // would squeeze a longer label into the old width.
    updateGeometry();
    update();
}

QFont PillButton::_labelFont() const
{
    // sizeHint and paintEvent both use this font, so the width reserved matches the width drawn.
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize PillButton::sizeHint() const
{
    if (_kind == PillKind::icon)
        return { 34, 34 };
    // The label has 16 on each side, and an icon adds 18 plus a gap of 6: a label 60 wide gives 92
    // without an icon and 116 with one.
    int width = 16 + QFontMetrics(_labelFont()).horizontalAdvance(_label) + 16;
    if (!_icon.isEmpty())
        width += glyphSize + 6;
    return { width, 34 };
}

void PillButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the smoothed edge inside the widget. At the hinted height of 34 the box is
    // 32 high, so a radius of 16 makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = box.height() / 2;
    const bool enabled = isEnabled();
    // isDown() also covers a press from the keyboard, when the pointer may be elsewhere.
    const bool hot = underMouse() || isDown();

    QColor fill = Qt::transparent;
    QColor fore = c.onSurfaceVariant;
    switch (_kind) {
    case PillKind::filled:
        fill = enabled ? c.primary : withAlpha(c.onSurface, 0.12);
        fore = enabled ? c.onPrimary : withAlpha(c.onSurface, 0.38);
        break;
    case PillKind::tonal:
        fill = enabled ? c.secondaryContainer : withAlpha(c.onSurface, 0.12);
        fore = enabled ? c.onSecondaryContainer : withAlpha(c.onSurface, 0.38);
        break;
    case PillKind::outlined:
        fore = enabled ? c.primary : withAlpha(c.onSurface, 0.38);
        break;
    case PillKind::icon:
        fore = enabled ? c.onSurfaceVariant : withAlpha(c.onSurface, 0.3);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    // Hover and press are a translucent layer over whatever fill was drawn, so one step serves all
    // kinds; a press is stronger at 0.14 than hovering at 0.08.
    if (enabled && hot) {
        p.setBrush(withAlpha(_kind == PillKind::filled ? c.onPrimary : c.onSurface, isDown() ? 0.14 : 0.08));
        p.drawRoundedRect(box, radius, radius);
    }
    if (_kind == PillKind::outlined) {
        p.setPen(QPen(enabled ? c.outline : withAlpha(c.onSurface, 0.12), 1));
        p.setBrush(Qt::NoBrush);
        // The extra half pixel centres the 1-wide line on a pixel row: the edge moves from 1 to
        // 1.5 and the stroke covers 1 to 2.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        // The ring's path lies at 2 from the widget's edge, so its 2-wide stroke covers 1 to 3 and
        // is not cut off.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    if (_kind == PillKind::icon) {
        paintMaterialIcon(p, QRectF(rect()), _icon, fore, 20);
        return;
    }
    const QFont f = _labelFont();
    const qreal textWidth = QFontMetrics(f).horizontalAdvance(_label);
    const qreal content = textWidth + (_icon.isEmpty() ? 0 : glyphSize + 6);
    // Icon and label are centred as one group. In a button 116 wide with a label of 60, the
    // content is 84, so the icon starts at 16 and the text at 40.
    qreal x = (width() - content) / 2;
    if (!_icon.isEmpty()) {
        paintMaterialIcon(p, QRectF(x, (height() - glyphSize) / 2.0, glyphSize, glyphSize), _icon, fore, glyphSize);
        x += glyphSize + 6;
    }
    p.setFont(f);
    p.setPen(fore);
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

StatusDot::StatusDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(10, 10);
    setAccessibleName(QStringLiteral("Não testada"));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StatusDot::setTone(Tone tone)
{
    _tone = tone;
    // Neutral is announced as "Testando" here, while a dot whose tone was never set keeps the
    // constructor's "Não testada"; both are drawn in the outline colour.
    setAccessibleName(tone == Tone::good ? QStringLiteral("Conectada")
            : tone == Tone::bad          ? QStringLiteral("Falhou")
                                         : QStringLiteral("Testando"));
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_tone == Tone::good ? QColor(goodGreen)
            : _tone == Tone::bad   ? QColor(dangerRed)
                                   : Theme::instance().scheme().outline);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

FractionBar::FractionBar(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FractionBar::setValue(double fraction, QColor color)
{
    // value() returns the clamped share, so 1.4 reads back as 1 and -0.2 as 0.
    _fraction = std::clamp(fraction, 0.0, 1.0);
    _color = color;
    update();
}

void FractionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const qreal radius = r.height() / 2;
    QPainterPath track;
    track.addRoundedRect(r, radius, radius);
    p.fillPath(track, withAlpha(Theme::instance().scheme().onSurface, 0.08));
    if (_fraction <= 0)
        return;
    p.setClipPath(track);
    // The fill is never narrower than the bar is high, so a tiny share still shows as a round
    // spot: 1% of a bar 200 by 8 would be 2 wide and is drawn 8 wide. A share of zero has already
    // returned above.
    const qreal w = std::max(r.height(), r.width() * _fraction);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawRoundedRect(QRectF(r.left(), r.top(), w, r.height()), radius, radius);
}

ThinProgress::ThinProgress(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progresso"));
}

void ThinProgress::setFraction(double fraction)
{
    // Stored unclamped because a negative value selects the sweep; paintEvent limits a known share
    // to 1.
    _fraction = fraction;
    update();
}

void ThinProgress::showEvent(QShowEvent*)
{
    // The timer exists only while the line is shown. A zero id means none is running, which keeps
    // a repeated show from starting a second one.
    if (!_timer)
        _timer = startTimer(30);
}

void ThinProgress::hideEvent(QHideEvent*)
{
    if (_timer)
        killTimer(_timer);
    // Without this reset, the next show would take the dead timer for a running one and the sweep
    // would stand still.
    _timer = 0;
}

void ThinProgress::timerEvent(QTimerEvent*)
{
    // Ticks go on while the share is known but repaint nothing, so going back to unknown resumes
    // the sweep by itself. A full pass is 100 ticks of 30 ms, about 3 seconds.
    if (_fraction < 0) {
        _phase = (_phase + 1) % 100;
        update();
    }
}

void ThinProgress::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.fillRect(rect(), withAlpha(c.primary, 0.18));
    if (_fraction >= 0) {
        p.fillRect(QRectF(0, 0, width() * std::clamp(_fraction, 0.0, 1.0), height()), c.primary);
        return;
    }
    const qreal span = width() * 0.3;
    // The block starts just outside the left edge and leaves at the right. With a width of 200 the
    // span is 60, so x is -60 at phase 0, 70 at phase 50 and about 197 at phase 99.
    const qreal x = (width() + span) * _phase / 100.0 - span;
    p.fillRect(QRectF(x, 0, span, height()), c.primary);
}

Card::Card(QWidget* parent)
    : QWidget(parent)
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Card::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(c.outlineVariant, 0.7), 1));
    p.setBrush(c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

namespace {

void styleLabel(QLabel* label)
{
    // The colour comes from the label's own tone property; a tone other than "error" or "dim"
    // falls back to the ordinary text colour.
    const ColorScheme& c = Theme::instance().scheme();
    const QString role = label->property("pellaraTone").toString();
    const QColor color = role == QLatin1String("error") ? c.error
        : role == QLatin1String("dim")                  ? c.onSurfaceVariant
                                                        : c.onSurface;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* toned(const QString& text, QWidget* parent, const char* tone, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The property must be set before styleLabel reads it. It also marks the label as one that
    // restyleLabels may recolour.
    label->setProperty("pellaraTone", QString::fromLatin1(tone));
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    styleLabel(label);
    return label;
}

} // namespace

QLabel* dimLabel(const QString& text, QWidget* parent, int pixelSize)
{
    return toned(text, parent, "dim", pixelSize);
}

QLabel* errorLabel(const QString& text, QWidget* parent)
{
    QLabel* label = toned(text, parent, "error", 12);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void restyleLabels(QWidget* root)
{
    // The search covers all descendants, but not root itself; labels without the property keep
    // their own palette.
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->property("pellaraTone").isValid())
            styleLabel(label);
}

QDialog* askToConfirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
    std::function<void()> onConfirm)
{
    // Returns while the dialog is still open, and onConfirm runs later from accepted. The dialog
    // deletes itself on closing, so a caller that keeps the returned pointer must guard it. An
    // empty onConfirm is allowed.
    auto* dialog = new ConfirmDialog(parent, title, text, confirmLabel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAccessibleName(title);
    QObject::connect(dialog, &QDialog::accepted, dialog, [onConfirm = std::move(onConfirm)] {
        if (onConfirm)
            onConfirm();
    });
    dialog->open();
    return dialog;
}

} // namespace pellara

#include "moc_card_controls.cpp"
