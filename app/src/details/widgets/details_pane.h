#pragma once
// The details panel at the right of the files area: DetailsSide, the resizable frame with
// its divider, and DetailsPane, its content: the single selected file previewed, or a
// column describing the entry or the current folder.

#include "core/file_entry.h"
#include "details/details_view.h"
#include "preview/widgets/content_preview.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pellara {

// The large picture of an image file in the panel; a click (or Space) opens the image viewer.
class ImagePreview : public QAbstractButton {
    Q_OBJECT
public:
    ImagePreview(const FileEntry& entry, const QList<FileEntry>& list, QWidget* parent = nullptr);

    bool broken() const { return _broken; }
    const QImage& image() const { return _image; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _maxHeight() const;
    void _open();

    FileEntry _entry;
    QList<FileEntry> _list;
    QImage _image;
    QSize _natural;
    bool _broken = false;
    bool _loaded = false;
};

class DetailsPane : public QWidget {
    Q_OBJECT
public:
    explicit DetailsPane(QWidget* parent = nullptr);

    // Redraws for the selection's single entry (or none), the listing, the folder's title, the
    // number of listed entries and what several chosen ones amount to (describeDetails). A
    // preview of unchanged content is kept as it is.
    void setInput(const std::optional<FileEntry>& single, const QList<FileEntry>& listing, const QString& folderTitle,
        qsizetype count, const QString& chosen = {});

    const DetailsView& view() const { return _view; }
    ContentPreview* preview() const { return _preview; }
    ImagePreview* imagePreview() const { return _image; }
    // The texts shown in summary mode, label then value, for tests and accessibility.
    QStringList texts() const;

private:
    void _build(const QList<FileEntry>& listing);

    DetailsView _view;
    QVBoxLayout* _layout;
    QWidget* _body = nullptr;
    QPointer<ContentPreview> _preview;
    QPointer<ImagePreview> _image;
    QStringList _texts;
};

class DetailsSide : public QWidget {
    Q_OBJECT
public:
    explicit DetailsSide(QWidget* content, QWidget* parent = nullptr);

    int storedWidth() const { return _stored; }
    // The divider's drag by `dx` (dragging left widens).
    void dragBy(int dx);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _apply();

    int _stored = detailsStartWidth;
    QWidget* _divider;
    QPointer<QWidget> _window;
    int _dragX = 0;
};

} // namespace pellara
