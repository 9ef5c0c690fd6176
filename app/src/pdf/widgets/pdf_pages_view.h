#pragma once
// A PDF's pages one under another over the theme's lowest surface colour. The document is
// opened and measured on a worker; a document the renderer cannot open shows its error state
// (a centred message) instead.

#include "pdf/pdf_document_source.h"

#include <QCoroTask>
#include <QFuture>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace pellara {

class PdfPagesCanvas;

class PdfPagesView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int margin = 8;
        bool takesFocus = true; // the details pane's preview never takes the keyboard focus
        bool fitWidth = false; // the preview: pages as wide as the view
        int spacing = -1; // between pages; the margin when negative
    };

    PdfPagesView(const PdfSource& source, Options options, QWidget* parent = nullptr);
    ~PdfPagesView() override;

    // Null until the document is open.
    QPdfDocument* document() const { return _document ? _document->document() : nullptr; }
    int pageCount() const { return _document ? _document->pageCount() : 0; }
    const PdfDocumentRef& documentRef() const { return _document; }
    PdfPagesCanvas* canvas() const { return _canvas; }
    const QString& identity() const { return _identity; }
    // Once opened: whether the document could be (then it is ready) or why not.
    bool opened() const { return _opened; }
    // Empty when the document opened (or is still opening).
    const QString& errorText() const { return _errorText; }
    // The view holds the document: pages can be shown and gone to.
    bool ready() const { return _opened && _errorText.isEmpty(); }

    // 1-based; the view's current page.
    int currentPage() const;
    void goToPage(int page);
    void setZoom(double factor);
    double zoom() const;
    // The factor at which the current page fits the view whole.
    double fitFactor() const;

Q_SIGNALS:
    void pageChanged(int page);
    void zoomChanged(double factor);
    // The first page was painted at its shown size (once).
    void firstPagePainted();
    // Pages measured after the document opened turned out another size than assumed.
    void pageSizesChanged();
    // The document opened, or failed to (errorText says why).
    void openFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyTheme();
    void _take(PdfDocumentRef document);
    void _fitToWidth();
    QCoro::Task<> _measureRest();

    bool _fitWidth = false;
    bool _opened = false;
    bool _firstShown = false;
    QString _identity;
    QFuture<PdfDocumentRef> _opening;
    PdfDocumentRef _document;
    QStackedLayout* _stack;
    PdfPagesCanvas* _canvas;
    QLabel* _error;
    QString _errorText;
};

} // namespace pellara
