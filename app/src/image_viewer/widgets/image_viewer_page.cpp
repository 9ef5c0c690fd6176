/*
 * Shows one image at a time on black, with buttons, keys, wheel, drag and pinch acting on one
 * ImageViewerState. The page owns that state and the canvas refers to it: a transform change
 * repaints the canvas, while an image change updates the title and starts a new load. A load
 * clears the canvas, decodes at the area's size and then, if that picture was reduced, decodes a
 * sharper one. A counter ties results to the load that asked for them, so quick paging cannot put
 * an old picture under a new title.
 */
#include "image_viewer/widgets/image_viewer_page.h"

#include "core/async.h"
#include "ui/elided_label.h"
#include "ui/material_icon.h"
#include "ui/viewer_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace pellara {

namespace {

// The most pixels the sharper second decode may hold, so zooming in stays bounded.
constexpr int detailSide = 4096;

// A white icon button for the viewer's black header.
class LightButton : public QAbstractButton {
public:
    LightButton(const QString& icon, const QString& tip, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(icon)
    {
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(34, 32);
        // Clicking a button must not take the focus from the page, which handles the keys.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse()
        // test in paintEvent needs.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, isDown() ? 56 : 30));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        paintMaterialIcon(p, QRectF(rect()), _icon, QColor(255, 255, 255, 230), 20);
    }

private:
    QString _icon;
};

} // namespace

ImageCanvas::ImageCanvas(ImageViewerState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Imagem"));
    setMinimumSize(100, 100);
    // update has several overloads; this picks the one without arguments, which repaints the whole
    // canvas.
    connect(&_state, &ImageViewerState::transformChanged, this, qOverload<>(&QWidget::update));
}

void ImageCanvas::setImage(const DecodedImage& image)
{
    _image = image;
    update();
}

QRectF ImageCanvas::fittedRect() const
{
    // Laying out by the natural size rather than the decoded one keeps the picture in place when
    // the sharper decode replaces the first. The decoded size serves only when the natural size is
    // unknown.
    QSizeF natural = _image.natural.isValid() ? QSizeF(_image.natural) : QSizeF(_image.image.size());
    if (natural.isEmpty())
        return {};
    // Only shrinks: 4000x2000 in an 800x600 canvas becomes 800x400, while 200x100 stays as it is.
    if (natural.width() > width() || natural.height() > height())
        natural.scale(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF r(QPointF(), natural);
    r.moveCenter(QRectF(rect()).center());
    return r;
}

void ImageCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_image.image.isNull()) {
        // While a load is running there is neither picture nor error, and the canvas stays plain
        // black.
        if (!_image.error.isEmpty()) {
            p.setPen(QColor(255, 255, 255, 180));
            p.drawText(rect(), Qt::AlignCenter, _image.error);
        }
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set after the background is filled, so that the black covers the whole widget whatever the
    // zoom and shift.
    p.setTransform(_state.transform());
    p.drawImage(fittedRect(), _image.image);
}

void ImageCanvas::resizeEvent(QResizeEvent*)
{
    // zoom takes its fixed point from the centre of this size, so it has to follow every resize.
    _state.setViewport(QSizeF(size()));
}

void ImageCanvas::mousePressEvent(QMouseEvent* event)
{
    _dragFrom = event->position();
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    _state.pan(event->position() - _dragFrom);
    // Moving the start point along makes each pan carry only the distance since the previous
    // event.
    _dragFrom = event->position();
}

bool ImageCanvas::event(QEvent* event)
{
    // A trackpad's pinch.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change in scale since the last event, so 0.05 enlarges by
            // 5 %.
            _state.zoom(1.0 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void ImageCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch is 120 units. Two notches give 1.4 squared, or 1.96, and the
        // fractions sent by finer wheels zoom in proportion.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0)
            _state.zoom(std::pow(ImageViewerState::zoomStep, steps));
    } else {
        // Without Ctrl the wheel pans, 60 pixels for a notch of 120; at scale 1 the state ignores
        // it.
        _state.pan(QPointF(event->angleDelta()) / 2);
    }
    event->accept();
}

ImageViewerPage::ImageViewerPage(const QList<FileEntry>& list, const FileEntry& entry, QWidget* parent)
    : QWidget(parent)
    , _state(list, entry)
{
    setAccessibleName(QStringLiteral("Visualizador de imagens"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 6);
    const QColor white(255, 255, 255);
    const auto button = [this](const QString& icon, const QString& tip, std::function<void()> fn) {
        auto* b = new LightButton(icon, tip, this);
        connect(b, &QAbstractButton::clicked, this, std::move(fn));
        return b;
    };
    header->addWidget(button(QStringLiteral("close"), QStringLiteral("Fechar (Esc)"), [this] {
        if (ViewerDialog* d = ViewerDialog::of(this))
            d->requestClose();
    }));
    _title = new ElidedLabel(_state.title(), this);
    _title->setColor(white);
    header->addSpacing(6);
    header->addWidget(_title, 1);
    header->addWidget(
        button(QStringLiteral("chevron_left"), QStringLiteral("Anterior (←)"), [this] { _state.go(-1); }));
    header->addWidget(
        button(QStringLiteral("chevron_right"), QStringLiteral("Próxima (→)"), [this] { _state.go(1); }));
    header->addWidget(button(QStringLiteral("zoom_out"), QStringLiteral("Diminuir (-)"),
        [this] { _state.zoom(1 / ImageViewerState::zoomStep); }));
    header->addWidget(button(QStringLiteral("zoom_in"), QStringLiteral("Ampliar (+)"),
        [this] { _state.zoom(ImageViewerState::zoomStep); }));
    header->addWidget(
        button(QStringLiteral("fit_screen"), QStringLiteral("Ajustar à janela (0)"), [this] { _state.fit(); }));
    column->addLayout(header);
    _canvas = new ImageCanvas(_state, this);
    column->addWidget(_canvas, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Covers paging from both the buttons and the keys, since go emits the signal only when the
    // index really changes.
    connect(&_state, &ImageViewerState::imageChanged, this, [this] {
        _title->setText(_state.title());
        _load();
    });
}

void ImageViewerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without the focus the page would not receive the keys handled in keyPressEvent.
    setFocus(Qt::OtherFocusReason);
    // The first decode waits for the area's size, so the picture is decoded at the size shown.
    if (!_started) {
        // The page can be shown again after being hidden, and that must not decode the same image
        // anew.
        _started = true;
        _load();
    }
}

void ImageViewerPage::_load()
{
    // Outdates the callbacks of earlier loads, which compare their own copy with this counter.
    const quint64 generation = ++_generation;
    _canvas->setImage({});
    const QString path = _state.current().path;
    const qreal dpr = devicePixelRatioF();
    // First the picture at the size of the area, then a sharper one for zooming in.
    const QSize area = _canvas->size().expandedTo(QSize(320, 240)) * dpr;
    whenFinished(decodeImage(path, area), this, [this, generation, path](const QFuture<DecodedImage>& first) {
        if (generation != _generation)
            return;
        const DecodedImage shown = first.result();
        _canvas->setImage(shown);
        // Emitted once for a load that is still current, after the first decode and also when it
        // failed; the sharper picture arrives without a signal.
        Q_EMIT imageLoaded();
        const QSize natural = shown.natural;
        // A second decode is pointless after a failure, or when the first picture already has
        // every pixel.
        if (shown.image.isNull() || !natural.isValid() || shown.image.size() == natural)
            return;
        // An image of 6000x3000 comes back as 4096x2048 here; one that fits within the limit comes
        // back whole.
        whenFinished(decodeImage(path, QSize(detailSide, detailSide)), this,
            [this, generation](const QFuture<DecodedImage>& detail) {
                // If the sharper decode fails, the first picture stays on screen.
                if (generation == _generation && !detail.result().image.isNull())
                    _canvas->setImage(detail.result());
            });
    });
}

void ImageViewerPage::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (ViewerDialog* d = ViewerDialog::of(this))
            d->requestClose();
        return;
    case Qt::Key_Left:
        _state.go(-1);
        return;
    case Qt::Key_Right:
        _state.go(1);
        return;
    case Qt::Key_Plus:
    // On many layouts plus is Shift and the equals key, so zooming in works without Shift too.
    case Qt::Key_Equal:
        _state.zoom(ImageViewerState::zoomStep);
        return;
    case Qt::Key_Minus:
        _state.zoom(1 / ImageViewerState::zoomStep);
        return;
    case Qt::Key_0:
        _state.fit();
        return;
    default:
        // The base class ignores the event, which lets it go on to the parent widget.
        QWidget::keyPressEvent(event);
    }
}

ViewerDialog* openImageViewer(QWidget* context, const QList<FileEntry>& list, const FileEntry& entry)
{
    // Nothing is decoded yet: the page's showEvent starts the first load.
    return new ViewerDialog(context, new ImageViewerPage(list, entry), { 0.08, true });
}

} // namespace pellara

#include "moc_image_viewer_page.cpp"
