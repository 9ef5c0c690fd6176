/*
 * Holds the paging and zoom rules of the viewer. The constructor picks the images out of the
 * listing, go moves among them, and zoom, fit and pan replace a single transform; widgets follow
 * through the two signals. That transform holds just an even scale and a shift, which is why
 * scale() can read one matrix element.
 */
#include "image_viewer/image_viewer_state.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellara {

bool canZoom(const FileEntry& entry)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\.(png|jpe?g|gif|webp|bmp)$)"), QRegularExpression::CaseInsensitiveOption);
    return !entry.isDir && !entry.broken && pattern.match(entry.name).hasMatch();
}

ImageViewerState::ImageViewerState(const QList<FileEntry>& list, const FileEntry& entry, QObject* parent)
    : QObject(parent)
{
    for (const FileEntry& e : list) {
        if (canZoom(e))
            _images.append(e);
    }
    const auto at
        = std::find_if(_images.cbegin(), _images.cend(), [&](const FileEntry& e) { return e.path == entry.path; });
    // The list is never left empty, which current() and the clamp in go rely on.
    if (at == _images.cend())
        _images = { entry };
    else
        _index = int(at - _images.cbegin());
}

QString ImageViewerState::title() const
{
    return current().name + QStringLiteral("   ") + QString::number(_index + 1) + QStringLiteral(" de ")
        + QString::number(_images.size());
}

void ImageViewerState::go(int delta)
{
    const int next = std::clamp(_index + delta, 0, int(_images.size()) - 1);
    if (next == _index)
        return;
    // Index and transform both change before either signal, so a listener never sees the new image
    // with the old zoom.
    _index = next;
    _transform.reset();
    Q_EMIT imageChanged();
    Q_EMIT transformChanged();
}

void ImageViewerState::zoom(double factor)
{
    double next = std::clamp(scale() * factor, minScale, maxScale);
    // Products of 1.4 and 1/1.4 land a rounding error away from 1.
    if (std::abs(next - 1.0) < 1e-9)
        next = 1.0;
    if (next == 1.0) {
        _transform.reset();
    } else {
        // p is the image point now under the centre, and t is the shift that keeps it there.
        // Doubling from identity in an 800x600 area gives c = p = (400, 300) and t = (-400, -300).
        const QPointF c(_viewport.width() / 2, _viewport.height() / 2);
        const QPointF p = _transform.inverted().map(c);
        const QPointF t = c - p * next;
        _transform = QTransform(next, 0, 0, next, t.x(), t.y());
    }
    Q_EMIT transformChanged();
}

void ImageViewerState::fit()
{
    _transform.reset();
    Q_EMIT transformChanged();
}

void ImageViewerState::pan(QPointF delta)
{
    // The exact comparison holds because zoom snaps results close to 1 to 1 itself.
    if (scale() == 1.0)
        return;
    _transform = QTransform(scale(), 0, 0, scale(), _transform.dx() + delta.x(), _transform.dy() + delta.y());
    Q_EMIT transformChanged();
}

} // namespace pellara

#include "moc_image_viewer_state.cpp"
