#pragma once
// The small square picture of an item: its content thumbnail where previews are allowed,
// else the system icon of its kind; the kind icon (at 80 % of the size) while nothing has
// loaded or when what loaded cannot be shown.

#include "core/file_entry.h"

#include <QImage>
#include <QWidget>

namespace pellara {

class Thumbnail : public QWidget {
    Q_OBJECT
public:
    explicit Thumbnail(QWidget* parent = nullptr);
    Thumbnail(const FileEntry& entry, int size, bool previewsAllowed, QWidget* parent = nullptr);

    // Shows `entry` at `size`; the picture on screen stays until the new one is ready.
    void setEntry(const FileEntry& entry, int size, bool previewsAllowed);

    const FileEntry& entry() const { return _entry; }
    // The loaded picture; null while the kind icon is shown.
    const QImage& image() const { return _image; }
    bool showsKindIcon() const { return _image.isNull(); }

    QSize sizeHint() const override { return { _size, _size }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // Loading for the current entry has ended (with a picture or with the kind icon).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _load();

    FileEntry _entry;
    int _size = 22;
    bool _previewsAllowed = false;
    QImage _image;
    int _generation = 0;
};

} // namespace pellara
