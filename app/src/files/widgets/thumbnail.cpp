/*
 * Paints an item's picture and replaces it when an asynchronous load ends. Each setEntry repaints
 * at once with what is at hand, then starts a load under a new generation number.
 */
#include "files/widgets/thumbnail.h"

#include "core/async.h"
#include "files/item_pictures.h"
#include "files/widgets/file_icons.h"

#include <QPainter>

namespace pellara {

Thumbnail::Thumbnail(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Thumbnail::Thumbnail(const FileEntry& entry, int size, bool previewsAllowed, QWidget* parent)
    : Thumbnail(parent)
{
    setEntry(entry, size, previewsAllowed);
}

void Thumbnail::setEntry(const FileEntry& entry, int size, bool previewsAllowed)
{
    const bool sameItem = entry.path == _entry.path;
    _entry = entry;
    _previewsAllowed = previewsAllowed;
    // A default-built widget has _size 22 but no fixed size yet, so the minimum size is checked
    // too; otherwise a first call with 22 would never fix it.
    if (size != _size || minimumSize() != QSize(size, size)) {
        _size = size;
        setFixedSize(size, size);
        updateGeometry();
    }
    if (!sameItem)
        _image = QImage(); // another item: its kind icon until its picture is ready
    update();
    _load();
}

void Thumbnail::_load()
{
    const int generation = ++_generation;
    whenFinished(
        loadItemPicture(_entry, _previewsAllowed, 0, this), this, [this, generation](const QFuture<QImage>& picture) {
            // If entry B follows A, A's load carries 1 while _generation is 2, and its late
            // picture is dropped.
            if (generation != _generation || picture.resultCount() == 0)
                return;
            _image = picture.result(); // null: the kind icon
            update();
            Q_EMIT loaded();
        });
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintItemPicture(painter, QRect(0, 0, _size, _size), _entry, _image);
}

} // namespace pellara

#include "moc_thumbnail.cpp"
