/*
 * Covers the host window with a child widget that dims it and centres a rounded panel holding the
 * content. The constructor does the whole opening: it remembers the focus, disables the siblings,
 * joins the shared list of open dialogs and starts the growth animation, whose steps go through
 * _layout. Each way of closing passes requestClose, which may refuse, and then _finish, which
 * undoes those steps in turn and deletes the dialog later. An event filter on the host keeps the
 * size in step with the window.
 */
#include "ui/viewer_dialog.h"

#include "ui/theme.h"

#include <QApplication>

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pellara {

namespace {

// Shared by all dialogs in opening order: the constructor appends, while _finish and the
// destructor remove.
QList<ViewerDialog*>& openDialogs()
{
    static QList<ViewerDialog*> dialogs;
    return dialogs;
}

constexpr int radius = 12;

// The rounded panel: background, outline, and its children clipped to the shape.
class Panel : public QWidget {
public:
    Panel(bool black, QWidget* parent)
        : QWidget(parent)
        , _black(black)
    {
        setAutoFillBackground(false);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        // The mask cuts the content to the rounded shape too; painting the panel alone would leave
        // the child's square corners visible. It is rebuilt on each resize, so also during the
        // growth.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the edges in by half a pixel centres the 1-pixel pen on whole pixels, so the
        // outline stays sharp and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(_black ? QColor(255, 255, 255, 38) : s.outlineVariant, 1));
        p.setBrush(_black ? QColor(Qt::black) : s.surface);
        p.drawRoundedRect(r, radius, radius);
    }

private:
    bool _black;
};

} // namespace

ViewerDialog::ViewerDialog(QWidget* context, QWidget* content, Look look)
    : QWidget(context->window())
    , _look(look)
    , _panel(new Panel(look.blackPanel, this))
    , _content(content)
    , _grow(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Visualizador"));
    setFocusPolicy(Qt::StrongFocus);
    QWidget* host = parentWidget();
    // Read before the loop below, since disabling the focused widget makes it lose the focus.
    _focusBefore = QApplication::focusWidget();
    // Everything else in the window is inert while the dialog is open, shortcuts included.
    for (QObject* child : host->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Only widgets enabled now are recorded, so one that was already disabled stays so after
        // closing. A dialog opened earlier on this host is a sibling too: it goes inert under the
        // new one and revives when that closes.
        if (w && w != this && !w->isWindow() && w->isEnabled()) {
            w->setEnabled(false);
            _disabled.append(w);
        }
    }
    auto* column = new QVBoxLayout(_panel);
    // One pixel on each side keeps the content off the panel's outline.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    content->setParent(_panel);
    column->addWidget(content);
    host->installEventFilter(this);
    openDialogs().append(this);

    _grow->setDuration(100);
    _grow->setEasingCurve(QEasingCurve::OutCubic);
    _grow->setStartValue(0.0);
    _grow->setEndValue(1.0);
    connect(_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _layout(v.toDouble()); });
    setGeometry(host->rect());
    _layout(0.0);
    // A child added to a window that is already visible stays hidden until shown explicitly.
    show();
    raise();
    _grow->start();
    content->setFocus(Qt::OtherFocusReason);
    // When the content did not get the focus, the dialog takes it, so that Escape still arrives in
    // keyPressEvent.
    if (!content->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

ViewerDialog::~ViewerDialog()
{
    // Does nothing after _finish; it matters when the host deletes the dialog while it is still
    // open.
    openDialogs().removeOne(this);
}

ViewerDialog* ViewerDialog::of(const QWidget* widget)
{
    // Starts with the widget itself, so a dialog passed in is its own answer; null gives null.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<ViewerDialog*>(const_cast<QWidget*>(w)))
            return d;
    }
    return nullptr;
}

QList<ViewerDialog*> ViewerDialog::stack()
{
    return openDialogs();
}

QRect ViewerDialog::panelGeometry() const
{
    return _panel->geometry();
}

void ViewerDialog::_layout(double grow)
{
    const QRect area = rect();
    const int dx = int(area.width() * _look.inset);
    const int dy = int(area.height() * _look.inset);
    const QRect full = area.adjusted(dx, dy, -dx, -dy);
    // The panel grows from 94 % of its final size about a fixed centre. In a 1000 × 800 window
    // with inset 0.06 the final area is 880 × 704, and at grow 0 the panel is 827 × 661.
    const double scale = 0.94 + 0.06 * grow;
    QRect r(0, 0, int(full.width() * scale), int(full.height() * scale));
    r.moveCenter(full.center());
    _panel->setGeometry(r);
}

bool ViewerDialog::opening() const
{
    return _grow->state() == QAbstractAnimation::Running;
}

bool ViewerDialog::requestClose()
{
    if (!_closable)
        return false;
    _finish();
    return true;
}

void ViewerDialog::_finish()
{
    // deleteLater leaves the object alive for a while, so a second request can still come in;
    // without this guard `closed` would be emitted twice.
    if (_closing)
        return;
    _closing = true;
    parentWidget()->removeEventFilter(this);
    hide();
    // Enabling comes before restoring the focus, because a disabled widget cannot take it. The
    // QPointers skip siblings deleted in the meantime.
    for (const QPointer<QWidget>& w : std::as_const(_disabled)) {
        if (w)
            w->setEnabled(true);
    }
    if (_focusBefore)
        _focusBefore->setFocus(Qt::OtherFocusReason);
    openDialogs().removeOne(this);
    // Emitted once the window is usable again and this dialog is off the stack; the object itself
    // is still valid inside the slots.
    Q_EMIT closed();
    deleteLater();
}

bool ViewerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // A resize during the growth keeps the current step; afterwards the panel takes its full
        // size.
        _layout(_grow->state() == QAbstractAnimation::Running ? _grow->currentValue().toDouble() : 1.0);
    }
    return QWidget::eventFilter(watched, event);
}

void ViewerDialog::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 153));
}

void ViewerDialog::mousePressEvent(QMouseEvent* event)
{
    // Presses that the content ignores also travel up to here, hence the test against the panel's
    // rectangle.
    if (!_panel->geometry().contains(event->position().toPoint()))
        requestClose();
}

void ViewerDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape reaches here from any child that does not take it itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

ViewerDialog* showViewerDialog(QWidget* context, QWidget* content)
{
    return new ViewerDialog(context, content, {});
}

} // namespace pellara

#include "moc_viewer_dialog.cpp"
