#pragma once
// The reader's column of page thumbnails: one 196-high item per page, each page drawn (with
// its annotations) on a worker thread only when its item is painted, a bounded number kept.

#include "pdf/pdf_document_source.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <functional>

class QPdfPageRenderer;

namespace pellara {

class PdfThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int keep = 120; // rendered pages held at once

    explicit PdfThumbnailModel(QObject* parent = nullptr);

    // One item per page of the opened document.
    void setDocument(PdfDocumentRef document);
    void setCurrentPage(int page);
    int currentPage() const { return _current; }
    // Renders are asked for only once started (after the first page of the document is
    // drawn, so the thumbnails do not compete with it).
    void start();
    // The picture of page `row` (0-based), asking for it when there is none yet, or none at the
    // page's size now (an older one stands in meanwhile).
    QImage picture(int row, QSize size) const;
    // Pages measured later turned out another size than assumed.
    void pageSizesChanged();
    // How many renders were asked for (each page at most once while kept).
    int requests() const { return _requests; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Thumb {
        QImage image;
        QSizeF points; // the page's size it was drawn for
    };
    void _rendered(int page, const QImage& image);

    QPdfPageRenderer* _renderer;
    PdfDocumentRef _document; // its page sizes, and kept for the renderer's thread
    int _count = 0;
    int _current = 1;
    bool _started = false;
    // Caches filled from const paint calls.
    mutable QHash<int, Thumb> _images;
    mutable QList<int> _order; // least recently drawn first
    mutable QHash<int, QSizeF> _pending; // the page's size asked for
    mutable int _requests = 0;
};

class PdfThumbnails : public QListView {
    Q_OBJECT
public:
    explicit PdfThumbnails(std::function<void(int page)> go, QWidget* parent = nullptr);

    PdfThumbnailModel& model() const { return *_model; }
    void setDocument(PdfDocumentRef document);
    // Marks the current page and scrolls to it when it is not wholly visible.
    void setCurrentPage(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PdfThumbnailModel* _model;
    std::function<void(int)> _go;
};

} // namespace pellara
