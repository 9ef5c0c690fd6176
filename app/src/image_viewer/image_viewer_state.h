#pragma once
// The image viewer's state: the images it pages over, the current one, the view's scale
// and translation, and the size of the viewing area. No widgets.

#include "core/file_entry.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTransform>

namespace pellara {

// The formats the in-app image viewer opens: png, jpg, jpeg, gif, webp, bmp (files only).
bool canZoom(const FileEntry& entry);

class ImageViewerState : public QObject {
    Q_OBJECT
public:
    // The entries of `list` the viewer opens, in order, started at `entry`; `entry` alone when
    // it is not among them.
    ImageViewerState(const QList<FileEntry>& list, const FileEntry& entry, QObject* parent = nullptr);

    static constexpr double zoomStep = 1.4;
    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 12.0;

    const QList<FileEntry>& images() const { return _images; }
    int index() const { return _index; }
    const FileEntry& current() const { return _images.at(_index); }
    // "name   i de n".
    QString title() const;
    const QTransform& transform() const { return _transform; }
    double scale() const { return _transform.m11(); }
    QSizeF viewport() const { return _viewport; }
    void setViewport(QSizeF size) { _viewport = size; }

    // One image further (+1) or back (−1), stopping at both ends; a move resets the zoom.
    void go(int delta);
    // Scales by `factor` about the centre of the viewing area, within 1 … 12; back at 1 the
    // image fits again (identity).
    void zoom(double factor);
    void fit();
    // Moves a zoomed image by (dx, dy) in view coordinates.
    void pan(QPointF delta);

Q_SIGNALS:
    void imageChanged();
    void transformChanged();

private:
    QList<FileEntry> _images;
    int _index = 0;
    QTransform _transform;
    QSizeF _viewport;
};

} // namespace pellara
