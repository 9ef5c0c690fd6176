#pragma once
// The image viewer: a header with close, title and the paging and zoom buttons over the
// image in a pan-and-zoom surface. The rules live in ImageViewerState.

#include "core/file_entry.h"
#include "image_viewer/image_decode.h"
#include "image_viewer/image_viewer_state.h"

#include <QWidget>

namespace pellara {

class ElidedLabel;
class ViewerDialog;

// The surface: the image at its natural size or scaled down to fit, then the state's
// transformation; dragging pans, Ctrl+wheel zooms.
class ImageCanvas : public QWidget {
    Q_OBJECT
public:
    ImageCanvas(ImageViewerState& state, QWidget* parent = nullptr);

    void setImage(const DecodedImage& image);
    const DecodedImage& image() const { return _image; }
    // Where the image is drawn before the state's transformation.
    QRectF fittedRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ImageViewerState& _state;
    DecodedImage _image;
    QPointF _dragFrom;
};

class ImageViewerPage : public QWidget {
    Q_OBJECT
public:
    ImageViewerPage(const QList<FileEntry>& list, const FileEntry& entry, QWidget* parent = nullptr);

    ImageViewerState& state() { return _state; }
    ImageCanvas* canvas() const { return _canvas; }
    ElidedLabel* title() const { return _title; }

Q_SIGNALS:
    // The current image's decode settled (with a picture or a failure).
    void imageLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _load();

    ImageViewerState _state;
    ElidedLabel* _title;
    ImageCanvas* _canvas;
    quint64 _generation = 0;
    bool _started = false;
};

// Opens the viewer over the images of `list` at `entry` (or `entry` alone).
ViewerDialog* openImageViewer(QWidget* context, const QList<FileEntry>& list, const FileEntry& entry);

} // namespace pellara
