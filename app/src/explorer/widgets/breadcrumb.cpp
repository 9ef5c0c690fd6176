/*
 * Shows a folder path as a row of clickable crumbs that can be swapped for a field in which a path
 * is typed. _rebuild() splits the path into crumbs and remakes the row, then _fit() decides which
 * crumbs show and how wide; a resize repeats _fit() alone. startEditing() and _leave() switch
 * between the two modes through _editing, and clicks, Enter, Escape and loss of focus are routed
 * to them. A click or a typed path goes out through callbacks, so after construction _path changes
 * only in setPath().
 */
#include "explorer/widgets/breadcrumb.h"

#include "ui/keyboard_focus.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

namespace pellara {

namespace {

// Both the width given to the chevron labels and the one _fit() adds up; if the two differed, the
// row would be fitted to a wrong total.
constexpr int chevronWidth = 16;

// One crumb: flat text that navigates on click.
class CrumbButton : public QPushButton {
public:
    CrumbButton(const Crumb& crumb, bool last, QWidget* parent)
        : QPushButton(crumb.text, parent)
        , _last(last)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(crumb.path);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(last ? QFont::DemiBold : QFont::Normal);
        setFont(f);
        const QFontMetrics m(f);
        // Parents may be cut at 260; the current folder is always shown whole.
        const int whole = m.horizontalAdvance(crumb.text) + 22;
        _natural = last ? whole : std::min(whole, 260);
        // The widths keep the order natural >= snug >= least, which _fit() shrinks through. With
        // an ellipsis 13 px wide, a parent of 100 px of text gets 122, 114 and 27; one of 5 px
        // gets 27, 19 and 19, as cutting must not widen it.
        _snug = std::min(_natural, m.horizontalAdvance(crumb.text) + 14);
        _least = std::min(_snug, m.horizontalAdvance(QStringLiteral("…")) + 14);
        setFixedSize(_natural, 26);
    }
    int natural() const { return _natural; }
    int snug() const { return _snug; } // the text whole, less padding
    int least() const { return _least; } // an ellipsis alone

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QColor hover = c.onSurface;
            hover.setAlphaF(0.07);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
        }
        p.setPen(_last ? c.onSurface : c.onSurfaceVariant);
        p.setFont(font());
        // The 14 is the 7 px inset on both sides, the same 14 that the snug width allows, so a
        // crumb under the 260 cap still shows its whole text at that width.
        p.drawText(rect().adjusted(7, 0, -7, 0), Qt::AlignCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, width() - 14));
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    bool _last;
    int _natural = 0;
    int _snug = 0;
    int _least = 0;
};

} // namespace

Breadcrumb::Breadcrumb(QString path, QString home, std::function<void(const QString&)> navigate, QWidget* parent)
    : QWidget(parent)
    , _path(std::move(path))
    , _home(std::move(home))
    , _navigate(std::move(navigate))
    , _scroll(new QScrollArea(this))
    , _strip(new QWidget)
    , _row(new QHBoxLayout(_strip))
    , _field(new QLineEdit(this))
    , _arrows(new ArrowGroup(this))
{
    setFixedHeight(34);
    setCursor(Qt::IBeamCursor);
    setMinimumWidth(120);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(_scroll);
    layout->addWidget(_field);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stretches the strip to at least the width of the viewport, so the empty room after the last
    // crumb belongs to the strip and a press there starts editing.
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    _scroll->setWidget(_strip);
    // The end of a long path stays in view: parents scroll off to the left whenever the
    // path or the room changes.
    QScrollBar* bar = _scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int max) { bar->setValue(max); });
    _strip->setCursor(Qt::IBeamCursor);
    _strip->installEventFilter(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _field->hide();
    _field->setFrame(false);
    _field->setAccessibleName(QStringLiteral("Caminho"));
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::returnPressed, this, [this] { _leave(true); });
    // The chevron pixmaps and the colour of the ellipsis are fixed when they are made, so a theme
    // change needs new ones, not just a repaint.
    connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
    // Ctrl+L types a path, as in other file managers and browsers.
    auto* edit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    edit->setContext(Qt::WindowShortcut);
    connect(edit, &QShortcut::activated, this, &Breadcrumb::startEditing);
    _rebuild();
}

void Breadcrumb::setPath(const QString& path, const QString& home)
{
    // A repeat of the current path, or a change of home alone, leaves half-typed text in place.
    if (_editing && path != _path)
        _leave(false);
    if (path == _path && home == _home)
        return;
    _path = path;
    _home = home;
    _rebuild();
}

void Breadcrumb::_rebuild()
{
    // Asked before the crumbs are deleted, since the focus goes with them; the walk up the parents
    // finds a focused crumb inside the strip.
    bool hadFocus = false;
    for (QWidget* w = QApplication::focusWidget(); w && !hadFocus; w = w->parentWidget())
        hadFocus = w == _strip;
    // takeAt() hands over the layout item but not its widget, so both are deleted. The old
    // ellipsis goes here too and has to be made anew before _fit() runs.
    while (QLayoutItem* item = _row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _crumbs = crumbsOf(_path, _home);
    const ColorScheme& c = Theme::instance().scheme();
    QList<QWidget*> buttons;
    for (qsizetype i = 0; i < _crumbs.size(); ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(_strip);
            chevron->setPixmap(materialPixmap(QStringLiteral("chevron_right"), c.outline, 16, devicePixelRatioF()));
            chevron->setFixedWidth(chevronWidth);
            _row->addWidget(chevron);
        }
        const Crumb crumb = _crumbs.at(i);
        auto* button = new CrumbButton(crumb, i == _crumbs.size() - 1, _strip);
        connect(button, &QPushButton::clicked, this, [this, crumb] {
            if (_navigate)
                _navigate(crumb.path);
        });
        _row->addWidget(button);
        button->show(); // now, not on the layout's queued show, so the arrows can reach it
        buttons.append(button);
    }
    _row->addStretch(1);
    _ellipsis = new QLabel(QStringLiteral("…"), _strip);
    _ellipsis->setFixedWidth(20);
    _ellipsis->setAlignment(Qt::AlignCenter);
    _ellipsis->setToolTip(QStringLiteral("Pastas intermediárias ocultas"));
    _ellipsis->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    // An explicit hide keeps the layout from showing it along with the new crumbs; only _fit()
    // brings it out.
    _ellipsis->hide();
    // Index 2 is just after the first chevron. With a single crumb the row holds the crumb and the
    // stretch, so the index becomes 1, still before the stretch.
    _row->insertWidget(std::min(2, _row->count() - 1), _ellipsis);
    _fit();
    // One Tab stop, the current folder; arrows reach its parents.
    _arrows->setMembers(buttons, buttons.value(buttons.size() - 1));
    if (hadFocus && _arrows->stop())
        _arrows->stop()->setFocus(Qt::TabFocusReason);
}

// Adds up the natural widths and takes room away step by step until the total fits. With crumbs of
// 60, 100, 120 and 80 and three chevrons the total is 408. For a room of 300, hiding the second
// crumb and adding the ellipsis gives 328, then the third is cut by 28 to 92 and the row fits.
void Breadcrumb::_fit()
{
    // The row: crumb, then for each further crumb a chevron and the crumb; the ellipsis sits
    // after the first chevron.
    QList<CrumbButton*> buttons;
    // The leading null stands for the first crumb, which has no chevron, so chevrons[i] is the one
    // before buttons[i].
    QList<QWidget*> chevrons { nullptr };
    for (int i = 0; i < _row->count(); ++i) {
        QWidget* w = _row->itemAt(i)->widget();
        if (auto* b = dynamic_cast<CrumbButton*>(w))
            buttons.append(b);
        else if (w && w != _ellipsis)
            chevrons.append(w);
    }
    const qsizetype n = buttons.size();
    if (n == 0)
        return;
    // Where the path is too long for the room, the middle crumbs give way first: from the one
    // after the first, they go behind an ellipsis (the last of them may first be cut); then the
    // ellipsis goes, then the first crumb's padding, then its text is cut. The current folder
    // keeps its width (the row scrolls to it).
    const int room = _scroll->viewport()->width();
    QList<int> widths;
    int total = chevronWidth * int(n - 1);
    for (const CrumbButton* b : std::as_const(buttons)) {
        widths.append(b->natural());
        total += b->natural();
    }
    // Takes only what is still missing, down to the width `to`, and nothing once the row fits. The
    // inner max keeps the upper bound of the clamp from falling below zero.
    const auto shrink = [&](qsizetype i, int to) {
        const int give = std::clamp(total - room, 0, std::max(0, widths[i] - to));
        widths[i] -= give;
        total -= give;
    };
    QList<bool> shown(n, true);
    bool ellipsis = false;
    for (qsizetype i = 1; i + 1 < n && total > room; ++i) {
        if (i + 2 == n) {
            shrink(i, buttons[i]->least());
            if (total <= room)
                break;
        }
        shown[i] = false;
        // A hidden crumb takes its chevron with it, except the first one hidden: that chevron
        // stays in front of the ellipsis.
        total -= widths[i] + (i > 1 ? chevronWidth : 0);
        if (i == 1) {
            ellipsis = true;
            total += _ellipsis->width();
        }
    }
    if (ellipsis && total > room) {
        ellipsis = false; // with the chevron before it
        total -= _ellipsis->width() + chevronWidth;
    }
    // A lone crumb is the current folder and must keep its width, so it is left out of the
    // cutting.
    if (n > 1) {
        shrink(0, buttons[0]->snug());
        shrink(0, buttons[0]->least());
    }
    for (qsizetype i = 0; i < n; ++i) {
        buttons[i]->setFixedWidth(widths[i]);
        buttons[i]->setVisible(shown[i]);
        if (i > 0 && i < chevrons.size())
            chevrons[i]->setVisible(shown[i] || (i == 1 && ellipsis));
    }
    _ellipsis->setVisible(ellipsis);
}

void Breadcrumb::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _fit();
}

void Breadcrumb::startEditing()
{
    if (_editing)
        return;
    _editing = true;
    _scroll->hide();
    _field->setText(_path);
    _field->show();
    _field->selectAll();
    _field->setFocus(Qt::MouseFocusReason);
    update();
}

// Ends editing and, with `navigate`, hands on the trimmed text; blank text goes nowhere. The flag
// is cleared first because moving the focus below sends the field a FocusOut, which calls back
// into here and must find nothing to do.
void Breadcrumb::_leave(bool navigate)
{
    if (!_editing)
        return;
    _editing = false;
    const QString typed = _field->text().trimmed();
    const bool hadFocus = _field->hasFocus();
    _scroll->show();
    if (hadFocus && _arrows->stop())
        _arrows->stop()->setFocus(Qt::TabFocusReason); // back to the crumbs, not to a random stop
    // Hidden after the focus has moved, as hiding a focused field would make Qt choose the next
    // widget itself.
    _field->hide();
    update();
    if (!navigate || typed.isEmpty())
        return;
    if (_typed)
        _typed(typed);
    else if (_navigate)
        _navigate(typed);
}

void Breadcrumb::mousePressEvent(QMouseEvent*)
{
    startEditing();
}

bool Breadcrumb::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on a crumb go to its button; those on the strip around the crumbs arrive here.
    if (watched == _strip && event->type() == QEvent::MouseButtonPress) {
        startEditing();
        return true;
    }
    if (watched == _field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            _leave(false);
            return true;
        }
        // Not swallowed, so the field still handles its own loss of focus. The focus is already
        // elsewhere by then, and _leave() does not pull it back.
        if (event->type() == QEvent::FocusOut)
            _leave(false);
    }
    return QWidget::eventFilter(watched, event);
}

void Breadcrumb::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = _editing ? c.surfaceContainerLowest : c.onSurface;
    if (!_editing)
        fill.setAlphaF(c.dark ? 0.05 : 0.03);
    p.setPen(QPen(_editing ? c.primary : c.outlineVariant, _editing ? 1.5 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
}

} // namespace pellara

#include "moc_breadcrumb.cpp"
