// The viewers, measured by bench/viewers.sh against peers in the same run:
//  make-pdf FILE PAGES      — writes a test PDF;
//  make-shared-pdf FILE LEVELS FAN WIDTH HEIGHT
//                           — writes FAN^LEVELS pages of WIDTH × HEIGHT points sharing one page;
//  pdf-first-paint FILE     — opens the reader (with its thumbnails column) in a shown window
//                             and times the open request to the paint that first draws a page,
//                             without polling: "ms rss-growth-KB" (resident memory then less
//                             before the request);
//  pdf-memory FILE          — resident memory after page 1 and at its highest while going
//                             through every page, one line "rss1 KB peak KB";
//  pdf-large FILE           — opens the reader, waits for its first page, zooms to 800 %,
//                             waits for the page again and for every page to be measured:
//                             "longest-turn-ms peak-rss-KB";
//  image-first-frame FILE   — opens the image viewer and exits at its first painted frame.
#include "../app/tests/pdf/pdf_fixtures.h"
#include "image_viewer/widgets/image_viewer_page.h"
#include "pdf/widgets/pdf_pages_canvas.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "ui/tool_button.h"
#include "ui/viewer_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QTest>
#include <cstdio>

using namespace pellara;

namespace {

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Waits until the view has a picture of the page and has painted it.
bool waitForPage(PdfPagesCanvas* view, int page)
{
    bool rendered = false;
    auto c = QObject::connect(&view->renders(), &PdfRenderQueue::drawn, view,
        [&](const PdfRegion& region) { rendered |= region.page == page; });
    const bool ok = QTest::qWaitFor([&] { return rendered || !view->renders().picturesOf(page).isEmpty(); }, 20000);
    QObject::disconnect(c);
    view->viewport()->repaint();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == "make-pdf") {
        test::writePdf(file, argc > 3 ? atoi(argv[3]) : 500);
        return 0;
    }
    if (mode == "make-shared-pdf" && argc > 6) {
        QFile out(file);
        const QByteArray pdf = test::sharedPagesPdf(
            atoi(argv[3]), atoi(argv[4]), QSizeF(atof(argv[5]), atof(argv[6])), "0 0 1 rg 72 72 200 200 re f");
        return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() ? 0 : 1;
    }
    QWidget window;
    window.resize(1280, 780);
    window.show();
    if (mode == "pdf-first-paint") {
        // The window as the files leave it: a search box and a tool button stand for the
        // explorer's controls (their fonts loaded), which are made before any PDF is opened.
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new ToolButton(QStringLiteral("arrow_back"), QStringLiteral("Voltar"), [] {}));
        row->addWidget(new QLineEdit);
        row->addStretch();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QTest::qWait(50);
        const long before = rssKb();
        QElapsedTimer clock;
        clock.start();
        ViewerDialog* dialog = openPdfReader(&window, QStringLiteral("bench.pdf"), std::nullopt, file);
        auto* reader = qobject_cast<PdfReaderPage*>(dialog->content());
        qint64 painted = -1;
        QEventLoop loop;
        QObject::connect(reader->pages(), &PdfPagesView::firstPagePainted, &loop, [&] {
            painted = clock.nsecsElapsed();
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        if (painted < 0)
            return 1;
        std::printf("%.3f %ld\n", painted / 1e6, rssKb() - before);
        return 0;
    }
    if (mode == "pdf-memory") {
        ViewerDialog* dialog = openPdfReader(&window, QStringLiteral("bench.pdf"), std::nullopt, file);
        auto* reader = qobject_cast<PdfReaderPage*>(dialog->content());
        PdfPagesCanvas* view = reader->pages()->canvas();
        if (!waitForPage(view, 0))
            return 1;
        QTest::qWait(200); // the thumbnails of the first screen
        const long first = rssKb();
        long peak = first;
        for (int page = 2; page <= reader->state().pageCount(); ++page) {
            reader->_go(page);
            waitForPage(view, page - 1);
            peak = std::max(peak, rssKb());
        }
        std::printf("%ld %ld\n", first, peak);
        return 0;
    }
    if (mode == "pdf-large") {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        long peak = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            peak = std::max(peak, rssKb());
        });
        clock.start();
        tick.start(5);
        ViewerDialog* dialog = openPdfReader(&window, QStringLiteral("bench.pdf"), std::nullopt, file);
        auto* reader = qobject_cast<PdfReaderPage*>(dialog->content());
        PdfPagesCanvas* view = reader->pages()->canvas();
        if (!waitForPage(view, 0))
            return 1;
        while (reader->zoomLabel()->text() != QStringLiteral("800%")) {
            const QString before = reader->zoomLabel()->text();
            reader->_zoom(true);
            if (!QTest::qWaitFor([&] { return reader->zoomLabel()->text() != before; }, 20000))
                return 1;
        }
        const int page = view->currentPage();
        QTest::qWaitFor([&] { return view->renders().largestDrawn() > 0 && !view->renders().drawing(); }, 20000);
        waitForPage(view, page);
        // Every page measured, as the reader does in the background after the first page.
        const PdfDocumentRef& document = reader->pages()->documentRef();
        if (!QTest::qWaitFor([&] { return document->measuredPages() == document->pageCount(); }, 60000))
            return 1;
        std::printf("%lld %ld\n", static_cast<long long>(longest), std::max(peak, rssKb()));
        return 0;
    }
    if (mode == "image-first-frame") {
        ViewerDialog* dialog
            = openImageViewer(&window, {}, FileEntry { QStringLiteral("foto.jpg"), file, false, 0, {} });
        auto* page = qobject_cast<ImageViewerPage*>(dialog->content());
        bool loaded = false;
        QObject::connect(page, &ImageViewerPage::imageLoaded, page, [&] { loaded = true; });
        if (!QTest::qWaitFor([&] { return loaded; }, 20000) || page->canvas()->image().image.isNull())
            return 1;
        page->canvas()->repaint();
        std::printf("%dx%d\n", page->canvas()->image().image.width(), page->canvas()->image().image.height());
        return 0;
    }
    return 2;
}
