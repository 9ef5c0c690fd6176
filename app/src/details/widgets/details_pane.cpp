/*
 * Builds the details panel's widgets from a DetailsView and keeps the panel's width.
 * DetailsPane::setInput describes the selection, keeps the present body when its content matches,
 * and otherwise has _build replace the whole body with either a preview or a scrolling summary.
 * ImagePreview decodes its picture in the background and changes its height when the result
 * arrives. DetailsSide wraps the content and handles its divider's events and the window's resizes
 * in one event filter, both ending in _apply, which fits the stored width to the window.
 */
#include "details/widgets/details_pane.h"

#include "core/async.h"
#include "image_viewer/image_decode.h"
#include "image_viewer/widgets/image_viewer_page.h"
#include "files/widgets/thumbnail.h"
#include "preview/opens_inside.h"
#include "preview/widgets/content_preview.h"
#include "ui/brand.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace pellara {

namespace {

// The most pixels an inline picture is decoded at (the panel is at most 1400 wide).
constexpr int inlineSide = 1400;

// A name, semi-bold and centred, in at most two lines, the second cut with an ellipsis.
class NameLabel : public QWidget {
public:
    // The Ignored horizontal policy lets the layout squeeze the label below the name's length, so
    // a long file name cannot widen the panel. The height then follows from the width through
    // heightForWidth.
    NameLabel(const QString& text, QWidget* parent)
        : QWidget(parent)
        , _text(text)
    {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(_lines(width).size()) * fontMetrics().height(); }
    // The width is only nominal, since the policy ignores it. The height counts lines at the
    // current width, or at 230 while the width is still 0.
    QSize sizeHint() const override { return { 100, heightForWidth(width() > 0 ? width() : 230) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Theme::instance().scheme().onSurface);
        int y = 0;
        for (const QString& line : _lines(width())) {
            p.drawText(QRect(0, y, width(), fontMetrics().height()), Qt::AlignCenter, line);
            y += fontMetrics().height();
        }
    }
    // A new width can turn one line into two or back, so the layout has to ask for the height
    // again.
    void resizeEvent(QResizeEvent*) override { updateGeometry(); }

private:
    // Splits the name for both measuring and painting, so the height reserved and the lines drawn
    // agree. The first line is what the layout fits; the second is given all the remaining text
    // and elided, and the loop stops there.
    QStringList _lines(int width) const
    {
        QTextLayout layout(_text, font());
        layout.beginLayout();
        QStringList out;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // setLineWidth is what lays the line out, so it must come before textStart and
            // textLength are read. The minimum of 1 covers a label with no width yet.
            line.setLineWidth(std::max(1, width));
            if (out.size() == 1) {
                // Takes the text to its end rather than the line's own length: with only the
                // fitting part, there would be nothing to cut and no ellipsis.
                out.append(fontMetrics().elidedText(_text.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            out.append(_text.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        return out;
    }
    QString _text;
};

QLabel* secondary(const QString& text, int pixels, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixels);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText); // the theme's secondary text
    return label;
}

} // namespace

// Starts decoding at once and shows a placeholder height until the result arrives. The decode box
// is in device pixels: at a ratio of 2 it is 2800 by 2800, and tagging the image with the same
// ratio makes it measure at most 1400 logical pixels a side again.
ImagePreview::ImagePreview(const FileEntry& entry, const QList<FileEntry>& list, QWidget* parent)
    : QAbstractButton(parent)
    , _entry(entry)
    , _list(list)
{
    setAccessibleName(entry.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, &ImagePreview::_open);
    const qreal dpr = devicePixelRatioF();
    whenFinished(decodeImage(entry.path, QSize(inlineSide, inlineSide) * dpr), this,
        [this, dpr](const QFuture<DecodedImage>& done) {
            const DecodedImage d = done.result();
            _image = d.image;
            _image.setDevicePixelRatio(dpr);
            _natural = d.natural;
            _broken = _image.isNull();
            _loaded = true;
            // A broken picture has nothing to open (see _open), so the hand cursor goes away.
            setCursor(_broken ? Qt::ArrowCursor : Qt::PointingHandCursor);
            // heightForWidth answers differently once _loaded is set, so the layout must measure
            // again before the repaint. The signal comes last, when the fields already hold the
            // result.
            updateGeometry();
            update();
            Q_EMIT loaded();
        });
}

// The picture may take 60% of the window's height but at least 80 pixels: a window 900 high allows
// 540.
int ImagePreview::_maxHeight() const
{
    const QWidget* w = window();
    return std::max(80, int((w ? w->height() : 600) * 0.6));
}

QSize ImagePreview::sizeHint() const
{
    return { 200, heightForWidth(200) };
}

// Gives 160 while loading (less in a low window) and 72 for the broken icon. A decoded picture is
// only ever shrunk to the width: 1000 by 500 logical pixels at width 250 needs 125, while 100 by
// 50 stays 50 high. The window limit then applies.
int ImagePreview::heightForWidth(int width) const
{
    if (!_loaded)
        return std::min(_maxHeight(), 160);
    if (_broken)
        return 72;
    QSizeF s = QSizeF(_image.size()) / _image.devicePixelRatioF();
    if (s.width() > width)
        s = s * (width / s.width());
    return std::min(_maxHeight(), int(std::ceil(s.height())));
}

void ImagePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (_broken) {
        paintMaterialIcon(
            p, QRectF(rect()), QStringLiteral("broken_image"), Theme::instance().scheme().onSurfaceVariant, 64);
        return;
    }
    // Still loading: the space stays blank.
    if (_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF s = QSizeF(_image.size()) / _image.devicePixelRatioF();
    // Fits the picture into the widget, then caps it at its own logical size so that small ones
    // are not enlarged. In a 300 by 200 widget, a 100 by 50 picture scales to 300 by 150 and is
    // cut back to 100 by 50, centred below.
    s = s.scaled(QSizeF(size()), Qt::KeepAspectRatio).boundedTo(QSizeF(_image.size()) / _image.devicePixelRatioF());
    QRectF target(QPointF(), s);
    target.moveCenter(QRectF(rect()).center());
    p.drawImage(target, _image);
}

// Works while the decode is still running too, since _broken is set only by its result.
void ImagePreview::_open()
{
    if (!_broken)
        openImageViewer(this, _list, _entry);
}

DetailsPane::DetailsPane(QWidget* parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Painel de detalhes"));
    _layout->setContentsMargins(12, 12, 12, 12);
    _layout->setSpacing(0);
    // NameLabel and ImagePreview read the scheme while painting, so a repaint is enough for their
    // colours.
    connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

// Preview mode needs both the entry and the kind set in the view, as they are dereferenced here
// and in _build.
void DetailsPane::setInput(const std::optional<FileEntry>& single, const QList<FileEntry>& listing,
    const QString& folderTitle, qsizetype count, const QString& chosen)
{
    DetailsView next = describeDetails(single, folderTitle, count, chosen);
    // The same content keeps its preview (and for example revealed values).
    if (next.mode == DetailsView::Mode::preview && _preview && _preview->key() == previewKey(*next.entry)
        && _preview->kind() == *next.kind) {
        _view = std::move(next);
        return;
    }
    // An unchanged summary keeps its widgets, so its picture is not decoded again. The check on
    // _body matters for the first call: the initial _view is an empty summary and could equal the
    // new one before anything was built.
    if (next.mode == DetailsView::Mode::summary && _view.mode == DetailsView::Mode::summary && _body
        && next.entry == _view.entry && next.rows == _view.rows && next.name == _view.name)
        return;
    _view = std::move(next);
    _build(listing);
}

QStringList DetailsPane::texts() const
{
    return _texts;
}

// Deleting the old body takes its children with it, and the QPointers _preview and _image then
// become null by themselves. So preview() is null in summary mode and imagePreview() is null
// without an image; pointers taken earlier must not be kept across a rebuild.
void DetailsPane::_build(const QList<FileEntry>& listing)
{
    if (_body) {
        _layout->removeWidget(_body);
        delete _body;
    }
    _texts.clear();
    _body = new QWidget(this);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(_body);

    if (_view.mode == DetailsView::Mode::preview) {
        column->setSpacing(8);
        column->addWidget(new NameLabel(_view.name, _body));
        _preview = new ContentPreview(*_view.entry, *_view.kind, _body);
        // The stretch gives the preview all the height that the name and footer leave.
        column->addWidget(_preview, 1);
        QLabel* footer = secondary(_view.footer, 11, _body);
        footer->setAlignment(Qt::AlignCenter);
        column->addWidget(footer);
        _texts = { _view.name, _view.footer };
        return;
    }
    auto* scroll = new QScrollArea(_body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so values wrap and the name is measured at the real
    // width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll);
    // Created without a parent because setWidget below takes ownership of it.
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(4);
    switch (_view.picture) {
    case DetailsView::Picture::brand:
        rows->addWidget(new BrandIcon(112, 1.0, inner), 0, Qt::AlignHCenter);
        break;
    case DetailsView::Picture::image:
        // The image and thumbnail pictures need an entry; only the brand picture works for a
        // folder without one.
        _image = new ImagePreview(*_view.entry, listing, inner);
        rows->addWidget(_image);
        break;
    case DetailsView::Picture::thumbnail:
        rows->addWidget(new Thumbnail(*_view.entry, 180, true, inner), 0, Qt::AlignHCenter);
        break;
    }
    rows->addSpacing(8);
    rows->addWidget(new NameLabel(_view.name, inner));
    _texts.append(_view.name);
    rows->addSpacing(10);
    for (const DetailsRow& row : std::as_const(_view.rows)) {
        rows->addWidget(secondary(row.label, 11, inner));
        auto* value = new QLabel(row.value, inner);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = value->font();
        f.setPixelSize(12);
        value->setFont(f);
        rows->addWidget(value);
        rows->addSpacing(6);
        _texts << row.label << row.value;
    }
    // Takes up spare height so that the rows stay at the top.
    rows->addStretch(1);
    // Comes last: a scroll area needs the widget's layout in place before it receives the widget.
    scroll->setWidget(inner);
}

// Takes over the content as a child beside the divider. The divider is a plain QWidget whose
// mouse, keys and painting are handled in eventFilter.
DetailsSide::DetailsSide(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _divider = new QWidget(this);
    _divider->setFixedWidth(7);
    _divider->setCursor(Qt::SizeHorCursor);
    _divider->setAccessibleName(QStringLiteral("Redimensionar painel de detalhes"));
    _divider->setFocusPolicy(Qt::TabFocus); // ← and → resize it from the keyboard
    _divider->installEventFilter(this);
    row->addWidget(_divider);
    content->setParent(this);
    row->addWidget(content, 1);
    _apply();
}

// The top-level window may differ from the one at construction, or change if the panel is moved to
// another, so the resize filter is moved here and the width worked out afresh.
void DetailsSide::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() != _window) {
        if (_window)
            _window->removeEventFilter(this);
        _window = window();
        _window->installEventFilter(this);
    }
    _apply();
}

// Sets only the visible width and leaves _stored alone. By the header's rule, a stored 500 shows
// as 360 in a window 1000 wide and returns to 500 once the window is 1280.
void DetailsSide::_apply()
{
    const int windowWidth = window() ? window()->width() : 1280;
    setFixedWidth(clampDetailsWidth(_stored, windowWidth));
}

void DetailsSide::dragBy(int dx)
{
    _stored = dragDetailsWidth(_stored, dx, window() ? window()->width() : 1280);
    _apply();
}

bool DetailsSide::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes the resize; the event still goes on to the window.
    if (watched == _window && event->type() == QEvent::Resize)
        _apply();
    if (watched == _divider) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Global coordinates are needed because the divider itself moves as the panel is
            // resized, which would shift local ones under the pointer.
            _dragX = int(static_cast<QMouseEvent*>(event)->globalPosition().x());
            return true;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->buttons() & Qt::LeftButton) {
                const int x = int(m->globalPosition().x());
                // Each move passes on just the step since the last one: pressed at 900 and moved
                // to 890 gives -10, which widens the panel. _dragX then advances so that the step
                // is not counted twice.
                dragBy(x - _dragX);
                _dragX = x;
            }
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                dragBy(key == Qt::Key_Left ? -20 : 20);
                return true;
            }
            // Other keys fall through, so Tab still moves the focus.
            break;
        }
        case QEvent::Paint: {
            QPainter p(_divider);
            // Draws a line one pixel wide at the left of the seven-pixel strip; the rest is only
            // there to be grabbed.
            p.fillRect(QRect(0, 0, 1, _divider->height()), Theme::instance().scheme().outlineVariant);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellara

#include "moc_details_pane.cpp"
