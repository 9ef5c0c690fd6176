// The pages' layout and the drawing of parts of pages, without a window: positions past 2^31
// pixels, the pages met by a stretch of rows, and a part drawn far into a large page landing
// where the whole page would have it.
#include "../support/test_support.h"
#include "pdf/pdf_page_layout.h"
#include "pdf/pdf_render_queue.h"
#include "pdf_fixtures.h"

#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

TEST(PdfPageLayout, PagesStackCentredWithMarginsAndSpacing)
{
    PdfPageLayout l;
    l.setPages({ QSizeF(100, 200), QSizeF(300, 100), QSizeF(100, 50) });
    l.setMargins(8, 4);
    l.setScale(2.0);
    l.setViewportWidth(400);
    EXPECT_EQ(l.width(), 600 + 16);
    EXPECT_EQ(l.height(), 8 + 400 + 4 + 200 + 4 + 100 + 8);
    EXPECT_EQ(l.pageRect(0), (PdfPageRect { (616 - 200) / 2, 8, 200, 400 }));
    EXPECT_EQ(l.pageRect(1), (PdfPageRect { 8, 412, 600, 200 }));
    EXPECT_EQ(l.pageRect(2).y, 616);
    // A view wider than the document centres the pages in it.
    l.setViewportWidth(1000);
    EXPECT_EQ(l.pageRect(1).x, 200);

    const struct {
        qint64 top, bottom;
        int first, last;
    } stretches[] = {
        { 0, 8, 0, -1 }, // the top margin only
        { 0, 9, 0, 0 }, { 408, 412, 1, 0 }, // the spacing between pages 0 and 1 only
        { 407, 413, 0, 1 }, { 500, 2000, 1, 2 }, { 716, 800, 3, 2 }, // below the last page
    };
    for (const auto& s : stretches) {
        const auto [first, last] = l.pagesBetween(s.top, s.bottom);
        EXPECT_EQ(first, s.first) << s.top << "…" << s.bottom;
        EXPECT_EQ(last, s.last) << s.top << "…" << s.bottom;
    }
    EXPECT_EQ(l.pageAt(0), 0);
    EXPECT_EQ(l.pageAt(410), 0);
    EXPECT_EQ(l.pageAt(412), 1);
    EXPECT_EQ(l.pageAt(1 << 30), 2);
}

TEST(PdfPageLayout, AMillionPagesAtEightHundredPercentPassTwoToTheThirtyOne)
{
    PdfPageLayout l;
    l.setPages(QList<QSizeF>(1000000, QSizeF(612, 792)));
    l.setMargins(8, 8);
    l.setScale(8 * 96.0 / 72);
    const qint64 page = std::llround(792 * 8 * 96.0 / 72) + 8;
    EXPECT_EQ(l.height(), 8 + 1000000 * page);
    EXPECT_GT(l.height(), qint64(INT_MAX));
    EXPECT_EQ(l.pageRect(999999).y, 8 + 999999 * page);
    EXPECT_EQ(l.pageAt(l.pageRect(999999).y + 5), 999999);
    EXPECT_EQ(l.pageAt(l.pageRect(654321).y - 1), 654320);
}

namespace {

// The blue square's box in a picture: left, top, right, bottom (inclusive), or all -1.
QRect blueIn(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 128 && qBlue(c) > 128 && qRed(c) < 128)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

} // namespace

TEST(PdfRegion, APartFarIntoALargePageLandsWhereTheWholePageHasIt)
{
    QTemporaryDir dir;
    // A 100-point blue square 15,000 points right and 15,000 up from the bottom left.
    const QString square = dir.filePath(QStringLiteral("quadrado.pdf"));
    test::writeFile(square, test::sharedPagesPdf(1, 1, QSizeF(20000, 20000), "0 0 1 rg 15000 15000 100 100 re f"));
    // The same on a page turned a quarter (/Rotate 90): shown 20,000 wide and 10,000 high.
    const QString turned = dir.filePath(QStringLiteral("girado.pdf"));
    test::writeFile(turned, test::sharedPagesPdf(1, 1, QSizeF(10000, 20000), "0 0 1 rg 5000 15000 100 100 re f", 90));
    const struct {
        QString file;
        PdfRegion region;
        QRect square; // where the square shows in the picture
    } cases[] = {
        // At one pixel per point the square spans 15,000…15,099 across, 4,900…4,999 down.
        { square, { 0, QSize(20000, 20000), QRect(14950, 4850, 200, 200) }, QRect(50, 50, 100, 100) },
        // At two pixels per point, 30,000… across and 9,800… down.
        { square, { 0, QSize(40000, 40000), QRect(29900, 9700, 400, 400) }, QRect(100, 100, 200, 200) },
        // Cut through the square.
        { square, { 0, QSize(20000, 20000), QRect(15050, 4950, 300, 100) }, QRect(0, 0, 50, 50) },
        // A clip one pixel wide.
        { square, { 0, QSize(20000, 20000), QRect(15010, 4800, 1, 300) }, QRect(0, 100, 1, 100) },
        // Turned a quarter clockwise, the square's bottom left corner is at 15,000 across and
        // 5,000 down.
        { turned, { 0, QSize(20000, 10000), QRect(14900, 4900, 300, 300) }, QRect(100, 100, 100, 100) },
    };
    for (const auto& c : cases) {
        QPdfDocument doc;
        ASSERT_EQ(doc.load(c.file), QPdfDocument::Error::None);
        const QImage picture = renderPdfRegion(doc, c.region);
        ASSERT_EQ(picture.size(), c.region.clip.size());
        const QRect found = blueIn(picture);
        // Within a pixel on every edge (antialiasing).
        EXPECT_LE(std::abs(found.left() - c.square.left()), 1) << c.region.clip.x() << " " << found.x();
        EXPECT_LE(std::abs(found.top() - c.square.top()), 1) << c.region.clip.y() << " " << found.y();
        EXPECT_LE(std::abs(found.right() - c.square.right()), 1) << found.right();
        EXPECT_LE(std::abs(found.bottom() - c.square.bottom()), 1) << found.bottom();
    }
}
