#pragma once
// The PDF reader inside a viewer window: the title bar with the thumbnails toggle, zoom and
// page controls, the thumbnails column and the pages. The rules live in PdfReaderState.

#include "pdf/pdf_document_source.h"
#include "pdf/pdf_reader_state.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace pellara {

class PdfPagesView;
class PdfThumbnails;
class ToolButton;
class ViewerBar;
class ViewerDialog;

class PdfReaderPage : public QWidget {
    Q_OBJECT
public:
    explicit PdfReaderPage(const PdfSource& source, QWidget* parent = nullptr);
    ~PdfReaderPage() override;

    PdfReaderState& state() { return _state; }
    PdfPagesView* pages() const { return _pages; }
    PdfThumbnails* thumbnails() const { return _thumbs; }
    QLineEdit* pageInput() const { return _input; }
    QLabel* zoomLabel() const { return _percent; }
    QLabel* countLabel() const { return _count; }
    ViewerBar* bar() const { return _bar; }
    // "Abrir em outro app"; null for a document given as bytes.
    QWidget* openOutside() const { return _openOutside; }

    void _go(int page);
    void _zoom(bool in);
    void _fit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _render();
    void _close();
    void _keepPage(int page);

    PdfSource _source;
    PdfReaderState _state;
    ViewerBar* _bar;
    ToolButton* _toggle;
    QLabel* _percent;
    QLineEdit* _input;
    QLabel* _count;
    QWidget* _openOutside = nullptr;
    PdfThumbnails* _thumbs;
    QWidget* _rule;
    PdfPagesView* _pages;
};

// Shows the reader for `bytes` when given, else for the file at `path`, in a viewer window.
ViewerDialog* openPdfReader(
    QWidget* context, const QString& title, const std::optional<QByteArray>& bytes, const QString& path);

} // namespace pellara
