#pragma once
// A PDF's pages one under another, drawn by Qt PDF, over the theme's lowest surface colour;
// a document the renderer cannot open shows its error state (a centred message) instead.

#include "pdf/pdf_document_source.h"

#include <QFuture>
#include <QSet>
#include <QWidget>
#include <memory>

class QLabel;
class QPdfView;
class QStackedLayout;

namespace pellara {

class PdfPagesView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int margin = 8;
        bool takesFocus = true; // the details pane's preview never takes the keyboard focus
        bool fitWidth = false; // the preview: pages as wide as the view
    };

    PdfPagesView(const PdfSource& source, Options options, QWidget* parent = nullptr);
    ~PdfPagesView() override;

    QPdfDocument& document() { return _handle->document(); }
    QPdfView* view() const { return _view; }
    const QString& identity() const { return _handle->identity(); }
    // Empty when the document opened.
    const QString& errorText() const { return _errorText; }
    // The view holds the document: pages can be shown and gone to. A long document becomes
    // ready a moment after the view is made (becameReady).
    bool ready() const;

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
    // The renderer delivered the first page drawn (once).
    void firstPageRendered();
    void becameReady();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyTheme();
    void _attach();
    void _fitToWidth();

    static constexpr int keptPages = 3;
    static constexpr int warmAbove = 300; // pages; shorter documents are measured at once

    bool _fitWidth = false;
    double _zoom = 1.0;
    bool _nudge = false;
    bool _firstShown = false;
    bool _attached = false;
    QFuture<void> _warming;
    QSet<int> _rendered; // pages rendered since the view's cache was last dropped

    std::unique_ptr<PdfDocumentHandle> _handle;
    QStackedLayout* _stack;
    QPdfView* _view;
    QLabel* _error;
    QString _errorText;
};

} // namespace pellara
