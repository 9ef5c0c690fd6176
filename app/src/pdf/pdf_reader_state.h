#pragma once
// The PDF reader's rules without a window: page tracking, the page input, going to a page,
// the zoom steps and the thumbnails column's scrolling. The widgets feed it what the
// renderer reports and do what it answers.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace pellara {

// The renderer's zoom steps (factors), smallest first.
const QList<double>& pdfZoomSteps();
// The next step above (`in`) or below the factor, or the factor itself at the end.
double pdfZoomStep(double factor, bool in);

// Height of one item of the thumbnails column.
inline constexpr int pdfThumbnailItemHeight = 196;

// Where the thumbnails column jumps so that `page` (1-based) is wholly visible: none when
// it already is, else its top clamped to 0 … maxScroll.
std::optional<int> pdfThumbnailScroll(int page, int scrollTop, int viewportHeight, int maxScroll);

class PdfReaderState : public QObject {
    Q_OBJECT
public:
    explicit PdfReaderState(QObject* parent = nullptr);

    int pageCount() const { return _pageCount; }
    int currentPage() const { return _currentPage; }
    const QString& pageInput() const { return _pageInput; }
    bool viewReady() const { return _viewReady; }
    bool thumbnailsShown() const { return _thumbnailsShown; }
    int zoomPercent() const { return _zoomPercent; }

    // From the renderer.
    void setDocumentReady(int pageCount);
    void setPageChanged(int page);
    // From the zoom listener: the percentage shown follows the factor.
    void setZoomFactor(double factor);

    // From the page input.
    void setInputText(const QString& text) { _pageInput = text; }
    void setInputFocused(bool focused) { _inputFocused = focused; }

    // Clamped page to go to, or none while the view is not ready; the input shows it.
    std::optional<int> go(int page);
    std::optional<int> previous() { return go(_currentPage - 1); }
    std::optional<int> next() { return go(_currentPage + 1); }
    // Return in the page input: the typed number, or the current page when it is not one.
    std::optional<int> submit();
    // The factor one step in or out from `factor`, or none while the view is not ready.
    std::optional<double> zoom(double factor, bool in) const;

    void toggleThumbnails();

Q_SIGNALS:
    void changed();

private:
    int _pageCount = 0;
    int _currentPage = 1;
    QString _pageInput = QStringLiteral("1");
    bool _inputFocused = false;
    bool _viewReady = false;
    bool _thumbnailsShown = true;
    int _zoomPercent = 100;
};

} // namespace pellara
