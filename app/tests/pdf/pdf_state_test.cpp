// The reader's rules without a window: page tracking, the page input, _go, zoom steps and
// the thumbnails column's scrolling.
#include "pdf/pdf_reader_state.h"

#include <gtest/gtest.h>

using namespace pellara;

TEST(PdfReaderState, InertUntilTheDocumentIsReady)
{
    PdfReaderState s;
    EXPECT_EQ(s.go(2), std::nullopt);
    EXPECT_EQ(s.zoom(1.0, true), std::nullopt);
    EXPECT_EQ(s.pageInput(), QStringLiteral("1"));
    s.setZoomFactor(2.0);
    EXPECT_EQ(s.zoomPercent(), 100);
    s.setDocumentReady(0); // nothing to show
    EXPECT_EQ(s.go(1), std::nullopt);
}

TEST(PdfReaderState, GoClampsAndTheInputShowsThePage)
{
    PdfReaderState s;
    s.setDocumentReady(3);
    EXPECT_EQ(s.pageCount(), 3);
    s.setInputText(QStringLiteral("9"));
    EXPECT_EQ(s.submit(), 3);
    EXPECT_EQ(s.pageInput(), QStringLiteral("3"));
    s.setInputText(QStringLiteral("0"));
    EXPECT_EQ(s.submit(), 1);
    s.setPageChanged(2);
    s.setInputText(QString());
    EXPECT_EQ(s.submit(), 2); // empty: the current page
    EXPECT_EQ(s.pageInput(), QStringLiteral("2"));
    s.setInputText(QStringLiteral("99999999999999999999"));
    EXPECT_EQ(s.submit(), 3); // past any integer type: still past the last page
    EXPECT_EQ(s.pageInput(), QStringLiteral("3"));
    s.setPageChanged(2);
    s.setInputText(QStringLiteral("2x"));
    EXPECT_EQ(s.submit(), 2); // not a number: the current page
    EXPECT_EQ(s.next(), 3);
    s.setPageChanged(3);
    EXPECT_EQ(s.next(), 3);
    s.setPageChanged(1);
    EXPECT_EQ(s.previous(), 1);
}

TEST(PdfReaderState, APageChangeLeavesWhatTheUserIsTyping)
{
    PdfReaderState s;
    s.setDocumentReady(10);
    s.setInputFocused(true);
    s.setInputText(QStringLiteral("7"));
    s.setPageChanged(4);
    EXPECT_EQ(s.currentPage(), 4);
    EXPECT_EQ(s.pageInput(), QStringLiteral("7"));
    s.setInputFocused(false);
    s.setPageChanged(5);
    EXPECT_EQ(s.pageInput(), QStringLiteral("5"));
}

TEST(PdfReaderState, ZoomStepsAndPercentage)
{
    EXPECT_DOUBLE_EQ(pdfZoomStep(1.0, true), 1.25);
    EXPECT_DOUBLE_EQ(pdfZoomStep(1.0, false), 0.75);
    EXPECT_DOUBLE_EQ(pdfZoomStep(1.1, true), 1.25); // between steps: the next one
    EXPECT_DOUBLE_EQ(pdfZoomStep(1.1, false), 1.0);
    EXPECT_DOUBLE_EQ(pdfZoomStep(pdfZoomSteps().last(), true), pdfZoomSteps().last());
    EXPECT_DOUBLE_EQ(pdfZoomStep(pdfZoomSteps().first(), false), pdfZoomSteps().first());
    EXPECT_DOUBLE_EQ(pdfZoomStep(0.1, false), 0.1); // below the steps (a fitted page): stays
    PdfReaderState s;
    s.setDocumentReady(1);
    s.setZoomFactor(1.2549);
    EXPECT_EQ(s.zoomPercent(), 125);
}

TEST(PdfThumbnailScroll, JumpsOnlyWhenThePageIsNotWhollyVisible)
{
    // Viewport of 600 at the top: items 1..3 are whole (3 ends at 588).
    EXPECT_EQ(pdfThumbnailScroll(3, 0, 600, 10000), std::nullopt);
    EXPECT_EQ(pdfThumbnailScroll(4, 0, 600, 10000), 3 * 196);
    EXPECT_EQ(pdfThumbnailScroll(40, 0, 600, 50 * 196 - 600), 39 * 196);
    // Near the end the jump stops at the maximum; above the view it goes up.
    EXPECT_EQ(pdfThumbnailScroll(50, 0, 600, 50 * 196 - 600), 50 * 196 - 600);
    EXPECT_EQ(pdfThumbnailScroll(2, 1000, 600, 10000), 196);
}
