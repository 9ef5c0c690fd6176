/*
 * Turns reader input into answers for the caller: a page to go to, a zoom factor or a thumbnail
 * scroll offset, none of which it applies itself. Page requests, typed or stepped, all end in
 * go(), which clamps them and rewrites the input text. Until setDocumentReady() brings a positive
 * page count, go(), submit() and zoom() answer none and zoom reports are dropped.
 */
#include "pdf/pdf_reader_state.h"

#include <algorithm>
#include <cmath>

namespace pellara {

const QList<double>& pdfZoomSteps()
{
    static const QList<double> steps { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0 };
    return steps;
}

double pdfZoomStep(double factor, bool in)
{
    const QList<double>& steps = pdfZoomSteps();
    constexpr double slack = 1e-6; // a factor a hair off a step counts as that step
    if (in) {
        for (double s : steps) {
            if (s > factor + slack)
                return s;
        }
        // Beyond the last step the factor stays: 10 zoomed in gives 10, not 8.
        return std::max(factor, steps.last());
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (*it < factor - slack)
            return *it;
    }
    return std::min(factor, steps.first());
}

std::optional<int> pdfThumbnailScroll(int page, int scrollTop, int viewportHeight, int maxScroll)
{
    // Page 3 starts at 392; in a viewport of 500 scrolled to 0 it ends at 588, so the column jumps
    // to 392.
    const int top = (page - 1) * pdfThumbnailItemHeight;
    if (top >= scrollTop && top + pdfThumbnailItemHeight <= scrollTop + viewportHeight)
        return std::nullopt;
    return std::clamp(top, 0, std::max(0, maxScroll));
}

PdfReaderState::PdfReaderState(QObject* parent)
    : QObject(parent)
{
}

void PdfReaderState::setDocumentReady(int pageCount)
{
    _pageCount = std::max(0, pageCount);
    _viewReady = _pageCount > 0;
    Q_EMIT changed();
}

void PdfReaderState::setPageChanged(int page)
{
    if (page < 1)
        return;
    _currentPage = page;
    // While the input has focus, a page report must not overwrite what is being typed.
    if (!_inputFocused)
        _pageInput = QString::number(page);
    Q_EMIT changed();
}

void PdfReaderState::setZoomFactor(double factor)
{
    if (!_viewReady)
        return;
    const int p = int(std::lround(factor * 100));
    if (p == _zoomPercent)
        return;
    _zoomPercent = p;
    Q_EMIT changed();
}

std::optional<int> PdfReaderState::go(int page)
{
    if (!_viewReady || _pageCount <= 0)
        return std::nullopt;
    const int n = std::clamp(page, 1, _pageCount);
    // _currentPage waits for setPageChanged(), so next() called twice before that report gives the
    // same page.
    _pageInput = QString::number(n);
    Q_EMIT changed();
    return n;
}

std::optional<int> PdfReaderState::submit()
{
    const QString text = _pageInput.trimmed();
    // Digits only: the input refuses anything else, and "+3" or " 3" are not page numbers.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (!digits)
        return go(_currentPage);
    // However many digits: a number past every page count is the last page.
    constexpr int past = 1 << 30;
    // Capping at each digit keeps long input from overflowing; go() then clamps, so "0" gives page
    // 1.
    int typed = 0;
    for (const QChar c : text)
        typed = int(std::min<long long>(typed * 10LL + c.digitValue(), past));
    return go(typed);
}

std::optional<double> PdfReaderState::zoom(double factor, bool in) const
{
    if (!_viewReady)
        return std::nullopt;
    return pdfZoomStep(factor, in);
}

void PdfReaderState::toggleThumbnails()
{
    _thumbnailsShown = !_thumbnailsShown;
    Q_EMIT changed();
}

} // namespace pellara

#include "moc_pdf_reader_state.cpp"
