#include "files/widgets/thumbnail.h"

#include "files/file_views.h"
#include "files/quick_look.h"
#include "theme.h"
#include "widgets/material_icon.h"

#include <QPainter>

namespace pellara {

namespace {

QString glyphFor(const FileEntry& entry)
{
    switch (iconFor(entry)) {
    case FileIcon::folder:
        return QStringLiteral("folder");
    case FileIcon::pdf:
        return QStringLiteral("picture_as_pdf");
    case FileIcon::image:
        return QStringLiteral("image");
    case FileIcon::archive:
        return QStringLiteral("folder_zip");
    case FileIcon::installer:
        return QStringLiteral("install_desktop");
    case FileIcon::document:
        break;
    }
    return QStringLiteral("description");
}

}  // namespace

Thumbnail::Thumbnail(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Thumbnail::Thumbnail(const FileEntry& entry, int size, bool previewsAllowed, QWidget* parent) : Thumbnail(parent)
{
    setEntry(entry, size, previewsAllowed);
}

void Thumbnail::setEntry(const FileEntry& entry, int size, bool previewsAllowed)
{
    const bool sameItem = entry.path == _entry.path;
    _entry = entry;
    _previewsAllowed = previewsAllowed;
    if (size != _size || minimumSize() != QSize(size, size)) {
        _size = size;
        setFixedSize(size, size);
        updateGeometry();
    }
    if (!sameItem)
        _image = QImage();  // another item: its kind icon until its picture is ready
    update();
    _load();
}

void Thumbnail::_load()
{
    const int generation = ++_generation;
    const FileEntry entry = _entry;
    auto fallBackToIcon = [this, generation, entry] {
        QuickLook::icon(entry).then(this, [this, generation](const QByteArray& bytes) {
            if (generation != _generation)
                return;
            if (!_show(bytes)) {
                _image = QImage();
                update();
            }
            Q_EMIT loaded();
        });
    };
    if (_previewsAllowed && !entry.isDir) {
        QuickLook::thumbnail(entry).then(this, [this, generation, fallBackToIcon](const QByteArray& bytes) {
            if (generation != _generation)
                return;
            if (_show(bytes))
                Q_EMIT loaded();
            else
                fallBackToIcon();
        });
    } else {
        fallBackToIcon();
    }
}

bool Thumbnail::_show(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    QImage image;
    if (!image.loadFromData(bytes))
        return false;
    _image = std::move(image);
    update();
    return true;
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect square(0, 0, _size, _size);
    if (!_image.isNull()) {
        const QSize fitted = _image.size().scaled(square.size(), Qt::KeepAspectRatio);
        const QRect target(square.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(QRectF(target), _image);
        return;
    }
    const ColorScheme& scheme = Theme::instance().scheme();
    const QColor color = _entry.isDir ? scheme.primary : scheme.onSurfaceVariant;
    const int iconSize = qRound(_size * 0.8);
    paintMaterialIcon(painter, QRectF(square), glyphFor(_entry), color, iconSize);
}

}  // namespace pellara
