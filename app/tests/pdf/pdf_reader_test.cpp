// The reader and the pages view offscreen, with PDFs written by the test: page controls,
// the input, zoom shortcuts, thumbnails drawn for visible pages only, documents the renderer
// cannot open (truncated, encrypted, a pipe), 100,000 pages opened while the event loop keeps
// turning, and a page of 200,000 points a side drawn only where and as large as it is shown.
#include "core/path_bytes.h"
#include "pdf/widgets/pdf_pages_canvas.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "pdf/widgets/pdf_thumbnails.h"
#include "pdf_fixtures.h"
#include "pdf_shown_pixel.h"
#include "test_support.h"
#include "ui/viewer_dialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellara;

namespace {

// Gives a test its own temporary directory and one top-level window. pdf() writes a document into
// the directory and open() shows it in a ViewerDialog over the window, returning the PdfReaderPage
// inside. Tests then act on the page through its controls, its state or its pages view, and poll
// with waitUntil, because opening, measuring and drawing finish in later turns of the event loop.
class PdfReader : public testing::Test {
protected:
    QString pdf(int pages, const QString& name = QStringLiteral("doc.pdf"))
    {
        // The same name gives the same path, so a second call in one test writes over the first
        // document. The tests also rely on the default name: the encrypted case further down hands
        // doc.pdf to qpdf by name after pdf(5) has made it.
        const QString path = dir.filePath(name);
        test::writePdf(path, pages);
        return path;
    }

    // A reader in a shown window, as the viewer window holds it.
    PdfReaderPage* open(const PdfSource& source)
    {
        window.resize(1100, 760);
        window.show();
        // The dialog receives the new page as its content, and the typed pointer is read back from
        // content().
        ViewerDialog* d = new ViewerDialog(&window, new PdfReaderPage(source), {});
        auto* page = qobject_cast<PdfReaderPage*>(d->content());
        // These checks are EXPECT and not ASSERT because a fatal googletest assertion can only
        // stand in a function returning void, and this one returns the page.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(pellara::test::waitUntil([&] { return !d->opening(); }, 5000)); // its size settled
        return page;
    }

    // Declared before the window, so it is destroyed after it: the files stay on disk until the
    // window is gone.
    QTemporaryDir dir;
    QWidget window;
};

// Counts the turns of the event loop that come more than `lateMs` after the one before.
struct LoopTurns {
    explicit LoopTurns(int lateMs)
    {
        clock.start();
        // A blocked event loop holds back the timer, so the gap between two ticks measures the
        // block. With lateMs 200 and ticks at 5, 10 and 260 ms, the last gap is 250 ms: longest
        // becomes 250 and late becomes 1. The lambda keeps this, so the object has to stay where
        // it was built.
        QObject::connect(&tick, &QTimer::timeout, [this, lateMs] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            late += now - last > lateMs;
            last = now;
        });
        // The short interval sets the resolution: in an idle loop the gaps stay near 5 ms, far
        // below the limit that the test passes in.
        tick.start(5);
    }
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int late = 0;
};

// The alpha byte is masked off, so the result compares with a plain 0xRRGGBB value such as
// 0x0000ff for blue.
QRgb centreOf(QWidget* w)
{
    const QImage shot = w->grab().toImage();
    return shot.pixel(shot.rect().center()) & 0xffffff;
}

} // namespace

TEST_F(PdfReader, PageInputClampsAndFollowsThePages)
{
    // A source is a name, optional bytes and a path. With std::nullopt for the bytes the document
    // is read from the path, which is also what makes openOutside() available here.
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(3) });
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 3"));
    EXPECT_TRUE(page->openOutside());
    QLineEdit* input = page->pageInput();
    input->setFocus();
    // The field already holds the current page number, so it is selected for the typed digit to
    // replace it. Without this the 9 would be added to the number there.
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("9"));
    QTest::keyClick(input, Qt::Key_Return);
    // Page 9 of 3 is clamped to the last page, and the field is rewritten to show 3 instead of
    // what was typed.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentPage() == 3; }, 5000));
    EXPECT_EQ(input->text(), QStringLiteral("3"));
    input->clear();
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), QStringLiteral("3")); // empty: stays on the current page
    QTest::keyClicks(input, QStringLiteral("x")); // digits only
    EXPECT_EQ(input->text(), QStringLiteral("3"));

    // Scrolling while the input is focused keeps what is typed.
    input->setText(QStringLiteral("2"));
    // QLineEdit::setText emits textChanged but not textEdited, which typing would emit, so the
    // state is given the same text directly.
    page->state().setInputText(QStringLiteral("2"));
    page->pages()->goToPage(1);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentPage() == 1; }, 5000));
    EXPECT_EQ(input->text(), QStringLiteral("2"));
}

TEST_F(PdfReader, GoingToAPageShowsThatPage)
{
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(12) });
    page->_go(6);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentPage() == 6; }, 5000));
    // The reader's state and the pages view each report a current page; both have to agree after
    // the jump, and the view has to stay on page 6 when zooming changes the height of the pages
    // above it.
    EXPECT_EQ(page->pages()->currentPage(), 6);
    page->_zoom(true);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->zoomLabel()->text() == QStringLiteral("125%"); }, 5000));
    EXPECT_EQ(page->pages()->currentPage(), 6);
    EXPECT_EQ(page->pageInput()->text(), QStringLiteral("6"));
}

TEST_F(PdfReader, ZoomShortcutsShowTheRenderersFactor)
{
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(2) });
    EXPECT_EQ(page->zoomLabel()->text(), QStringLiteral("100%"));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->zoomLabel()->text() == QStringLiteral("125%"); }, 5000));
    // Two steps down from 125% pass through 100% and end at 75%. Only the final label is waited
    // for.
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->zoomLabel()->text() == QStringLiteral("75%"); }, 5000));
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    // The fit factor depends on the size of the view, so the expected label is computed from it
    // and not fixed: a factor of 0.874 would read 87%.
    const double fit = page->pages()->fitFactor();
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return page->zoomLabel()->text() == QString::number(qRound(fit * 100)) + QLatin1Char('%'); }, 5000));
    // Ctrl+W closes the viewer, which leaves the stack of open dialogs empty.
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(ViewerDialog::stack().isEmpty());
}

TEST_F(PdfReader, ThumbnailsAreDrawnForVisiblePagesAndFollowTheCurrentPage)
{
    PdfReaderPage* page = open({ QStringLiteral("big.pdf"), std::nullopt, pdf(2000, QStringLiteral("big.pdf")) });
    PdfThumbnails* thumbs = page->thumbnails();
    // A long document opens off the UI thread; the controls wait for it.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->countLabel()->text() == QStringLiteral("de 2000"); }, 10000));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return thumbs->model().requests() > 0; }, 5000));
    // The whole items that fit in the column, plus two for the ones cut at its top and bottom. If
    // 4 items fit, up to 6 pages may be asked for, out of 2000.
    const int visibleItems = thumbs->viewport()->height() / pdfThumbnailItemHeight + 2;
    EXPECT_LE(thumbs->model().requests(), visibleItems);
    page->_go(40);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentPage() == 40; }, 5000));
    // Page 40 has 39 items above it, so this scroll value puts its thumbnail at the top of the
    // column.
    EXPECT_EQ(thumbs->verticalScrollBar()->value(), 39 * pdfThumbnailItemHeight);
    QTest::qWait(0);
    // One screenful for the start and one for the surroundings of page 40. Asking for the pages
    // scrolled past in between would exceed this.
    EXPECT_LE(thumbs->model().requests(), 2 * visibleItems);

    // Hiding the column.
    page->state().toggleThumbnails();
    EXPECT_FALSE(thumbs->isVisible());
}

TEST_F(PdfReader, AnnotationsAreDrawnOnThePageAndItsThumbnail)
{
    const QString path = dir.filePath(QStringLiteral("anotado.pdf"));
    test::writeFile(path, test::annotatedPdf());
    PdfReaderPage* page = open({ QStringLiteral("anotado.pdf"), std::nullopt, path });
    PdfPagesCanvas* canvas = page->pages()->canvas();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !canvas->renders().picturesOf(0).isEmpty(); }, 10000));
    // The middle of the 200-point page is point 100, 100, inside the annotation's 20 to 180
    // square; a share of 0.05 is point 10, outside it.
    EXPECT_EQ(test::shownPagePixel(canvas, 0, { 0.5, 0.5 }), test::annotationColour);
    EXPECT_EQ(test::shownPagePixel(canvas, 0, { 0.05, 0.05 }), 0xffffffffu); // outside the annotation

    PdfThumbnailModel& thumbs = page->thumbnails()->model();
    // The picture is null until the thumbnail has been drawn, so it is polled before its pixels
    // are read.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !thumbs.picture(0, QSize(100, 100)).isNull(); }, 10000));
    const QImage thumb = thumbs.picture(0, QSize(100, 100));
    EXPECT_EQ(thumb.pixel(thumb.rect().center()), test::annotationColour);
}

// Filled-in form fields: one drawn by its own appearance, one that has only its value and
// default appearance; from a file and from bytes. The annotation beside them stays drawn.
TEST_F(PdfReader, FilledFormFieldsAreDrawnOnThePageAndItsThumbnail)
{
    const QString path = dir.filePath(QStringLiteral("formulario.pdf"));
    test::writeFile(path, test::filledFormPdf());
    // The same document goes in once by path and once as bytes, so both ways of loading have to
    // draw the form fields.
    for (const PdfSource& source : { PdfSource { QStringLiteral("formulario.pdf"), std::nullopt, path },
             PdfSource { QStringLiteral("formulario.pdf"), test::filledFormPdf(), {} } }) {
        SCOPED_TRACE(source.fromBytes() ? "bytes" : "file");
        PdfReaderPage* page = open(source);
        PdfPagesCanvas* canvas = page->pages()->canvas();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !canvas->renders().picturesOf(0).isEmpty(); }, 10000));
        const QImage shown = test::shownPage(canvas, 0);
        const QImage drawn = test::pagePart(shown, test::formDrawnField);
        EXPECT_EQ(drawn.pixel(drawn.rect().center()), test::formColour);
        // The lower field has no fill, so dark pixels in that part can come only from its text.
        // The exact count depends on the font used, hence a low threshold and not an equality.
        EXPECT_GT(test::darkPixels(test::pagePart(shown, test::formTextField)), 50); // "APROVADO"
        EXPECT_EQ(test::shownPagePixel(canvas, 0, test::formSquare), test::annotationColour);
        EXPECT_EQ(test::shownPagePixel(canvas, 0, { 0.05, 0.5 }), 0xffffffffu); // beside the fields

        PdfThumbnailModel& thumbs = page->thumbnails()->model();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !thumbs.picture(0, QSize(100, 100)).isNull(); }, 10000));
        const QImage thumb = thumbs.picture(0, QSize(100, 100));
        const QImage thumbField = test::pagePart(thumb, test::formDrawnField);
        EXPECT_EQ(thumbField.pixel(thumbField.rect().center()), test::formColour);
        // Each source opens its own dialog over the same window, so this one is removed before the
        // next round.
        delete ViewerDialog::of(page);
    }
}

TEST_F(PdfReader, PagesMeasuredAfterTheFirstPaintGetTheirOwnSize)
{
    // The first pages are measured as the document opens, the others once a page is drawn.
    QList<QSizeF> sizes(12, QSizeF(612, 792));
    // Index 10 is the eleventh page, the only one wider than high, and far enough in to be
    // measured after the opening.
    sizes[10] = QSizeF(792, 612);
    const QString path = dir.filePath(QStringLiteral("misto.pdf"));
    test::writeFile(path, test::pagesPdf(sizes));
    PdfReaderPage* page = open({ QStringLiteral("misto.pdf"), std::nullopt, path });
    // A reference and not a copy, so the checks below read the layout as it stands once all the
    // pages are measured.
    const PdfPageLayout& layout = page->pages()->canvas()->layout();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->pages()->documentRef() != nullptr; }, 10000));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 12"));
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return page->pages()->documentRef()->measuredPages() == 12; }, 10000));
    EXPECT_GT(layout.pageRect(10).width, layout.pageRect(10).height);
    EXPECT_LT(layout.pageRect(11).width, layout.pageRect(11).height);
    // The page after the turned one has to start right below its real bottom edge; a position
    // still based on an upright page would be too low.
    EXPECT_EQ(layout.pageRect(11).y, layout.pageRect(10).bottom() + layout.margin());

    // The thumbnail follows the page's size.
    PdfThumbnailModel& thumbs = page->thumbnails()->model();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !thumbs.picture(10, QSize(120, 150)).isNull(); }, 10000));
    // The box asked for is higher than wide, so a picture wider than high has to come from the
    // page's own shape and not from the box.
    const QImage thumb = thumbs.picture(10, QSize(120, 150));
    EXPECT_GT(thumb.width(), thumb.height());
}

TEST_F(PdfReader, TheFirstPageIsPaintedBeforeTheOtherPagesAreMeasured)
{
    const QString path = dir.filePath(QStringLiteral("cem-mil.pdf"));
    // Five levels of ten give 10^5 = 100,000 pages that all lead to one page object, so the file
    // stays tiny while the page count is large.
    test::writeFile(path, test::sharedPagesPdf(5, 10, QSizeF(612, 792), "0 0 1 rg 72 72 200 200 re f"));
    PdfPagesView view({ QStringLiteral("cem-mil.pdf"), std::nullopt, path }, {});
    view.resize(600, 400);
    view.show();
    int measured = -1;
    // The count is taken inside the signal, at the moment of the first paint. Read after the wait,
    // it could already have grown. The starting value of -1 means that the signal has not come
    // yet.
    QObject::connect(&view, &PdfPagesView::firstPagePainted, [&] { measured = view.documentRef()->measuredPages(); });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return measured >= 0; }, 20000));
    EXPECT_EQ(view.pageCount(), 100000);
    EXPECT_LT(measured, 100000);
}

TEST_F(PdfReader, AViewThatGrowsWhileItsPageIsDrawnWaitsForThatDrawing)
{
    // The drawing thread is held until the view has grown.
    QSemaphore gate;
    // The semaphore starts at zero, so this task blocks on the drawing thread and the view's
    // drawing has to queue behind it.
    QFuture<void> held = QtConcurrent::run(pdfDrawingThread(), [&gate] { gate.acquire(); });
    PdfPagesView view({ QStringLiteral("doc.pdf"), std::nullopt, pdf(1) }, {});
    view.resize(600, 400);
    view.show();
    PdfPagesCanvas* canvas = view.canvas();
    QSignalSpy drawn(&canvas->renders(), &PdfRenderQueue::drawn);
    // The result is kept and asserted only after the gate is released: returning here would
    // destroy the semaphore while the held task still waits on it.
    const bool asked = pellara::test::waitUntil([&] { return canvas->renders().drawing(); }, 10000);
    // Taller by less than the margin asked for around what is shown: the drawing under way
    // covers it.
    view.resize(600, 440);
    // repaint() paints at once, so the canvas sees its new height while the first drawing is still
    // pending; this is where a needless second request would be made.
    canvas->viewport()->repaint();
    gate.release();
    held.waitForFinished();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !drawn.isEmpty(); }, 10000));
    // Painting again with the finished picture gives the canvas a last chance to ask for more. No
    // drawing under way and a single drawn signal show that the first one was enough.
    canvas->viewport()->repaint();
    EXPECT_FALSE(canvas->renders().drawing());
    EXPECT_EQ(drawn.size(), 1);
}

TEST_F(PdfReader, BytesHaveNoOpenOutsideAndEachBufferItsIdentity)
{
    const QByteArray bytes = test::readFile(pdf(1));
    PdfReaderPage* page = open({ QStringLiteral("remoto.pdf"), bytes, QString() });
    EXPECT_EQ(page->openOutside(), nullptr);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 1"));
    PdfPagesView other({ QStringLiteral("remoto.pdf"), bytes, QString() }, {});
    EXPECT_TRUE(page->pages()->identity().startsWith(QStringLiteral("remoto.pdf#")));
    // Both views have the same name and the same bytes, so the part after the # has to tell them
    // apart.
    EXPECT_NE(page->pages()->identity(), other.identity());
}

TEST_F(PdfReader, UnreadableDocumentsShowTheErrorStateAndLeaveTheControlsInert)
{
    QByteArray whole = test::readFile(pdf(5));
    const QString truncated = dir.filePath(QStringLiteral("cortado.pdf"));
    test::writeFile(truncated, whole.left(whole.size() / 3));
    const QString garbage = dir.filePath(QStringLiteral("lixo.pdf"));
    test::writeFile(garbage, QByteArray(4096, 'x'));
    const QString encrypted = dir.filePath(QStringLiteral("senha.pdf"));
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is needed (scripts/deps)";
    // qpdf takes the user password, the owner password and the key length in that order, closed by
    // --. The user password is not empty, so the file cannot be opened without one.
    ASSERT_EQ(
        QProcess::execute(qpdf,
            { QStringLiteral("--encrypt"), QStringLiteral("segredo"), QStringLiteral("dono"), QStringLiteral("256"),
                QStringLiteral("--"), dir.filePath(QStringLiteral("doc.pdf")), encrypted }),
        0);

    // A pipe named .pdf would keep its reader waiting for a writer.
    const QString pipe = dir.filePath(QStringLiteral("cano.pdf"));
    ASSERT_EQ(::mkfifo(encodePath(pipe).constData(), 0600), 0);

    const struct {
        QString path;
        QString message;
    } cases[] = {
        { garbage, describePdfError(QPdfDocument::Error::InvalidFileFormat) },
        { pipe, describePdfError(QPdfDocument::Error::InvalidFileFormat) },
        { encrypted, QStringLiteral("Este PDF é protegido por senha.") },
        { dir.filePath(QStringLiteral("nada.pdf")), QStringLiteral("Arquivo não encontrado.") },
    };
    for (const auto& c : cases) {
        PdfPagesView view({ QStringLiteral("x.pdf"), std::nullopt, c.path }, {});
        EXPECT_FALSE(view.ready());
        // opened() turns true when the attempt ends, whether or not it worked; ready() tells
        // success. Waiting for ready() would time out in each of these cases.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return view.opened(); }, 10000));
        EXPECT_EQ(view.errorText(), c.message) << c.path.toStdString();
        EXPECT_FALSE(view.ready());
    }
    // A truncated file is either repaired by the renderer or shown as unreadable; never a crash.
    PdfPagesView cut({ QStringLiteral("x.pdf"), std::nullopt, truncated }, {});
    ASSERT_TRUE(pellara::test::waitUntil([&] { return cut.opened(); }, 10000));
    EXPECT_TRUE(cut.ready() || !cut.errorText().isEmpty());

    // A name that is not UTF-8 opens by its exact bytes.
    const QString latin = dir.path() + QLatin1Char('/') + decodePath("caf\xe9.pdf");
    {
        // The file is created through a descriptor so that the name reaches the system as its
        // exact bytes, with the lone 0xE9 kept. AutoCloseHandle passes the descriptor to the
        // QFile, and the inner scope flushes and closes it before the view reads the file.
        QFile out;
        const int fd = ::open(encodePath(latin).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        out.write(whole);
    }
    PdfPagesView named({ QStringLiteral("café.pdf"), std::nullopt, latin }, {});
    ASSERT_TRUE(pellara::test::waitUntil([&] { return named.opened(); }, 10000));
    EXPECT_TRUE(named.ready()) << named.errorText().toStdString();
    EXPECT_EQ(named.pageCount(), 5);

    PdfReaderPage* page = open({ QStringLiteral("senha.pdf"), std::nullopt, encrypted });
    // With no document open, the page jump and the zoom must change nothing: the label stays at
    // 100%, the count at 0.
    page->_go(2);
    page->_zoom(true);
    EXPECT_EQ(page->zoomLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 0"));
    EXPECT_FALSE(page->thumbnails()->isVisible());
}

TEST_F(PdfReader, AHundredThousandPagesOpenWhileTheWindowKeepsTurning)
{
    const QString path = dir.filePath(QStringLiteral("cem-mil.pdf"));
    test::writeFile(path, test::sharedPagesPdf(5, 10, QSizeF(612, 792), "0 0 1 rg 72 72 200 200 re f"));
    // Started before the reader opens, so the opening, the zooms, the resize and the jump to the
    // last page all count against the 200 ms limit.
    LoopTurns turns(200);
    PdfReaderPage* page = open({ QStringLiteral("cem-mil.pdf"), std::nullopt, path });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->countLabel()->text() == QStringLiteral("de 100000"); }, 20000));
    // Zooming and resizing lay every page out again.
    for (const char* percent : { "125%", "150%", "200%" }) {
        page->_zoom(true);
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->zoomLabel()->text() == QLatin1String(percent); }, 5000));
    }
    // The old width is kept to tell when the resize has reached the pages view, so that the new
    // layout falls within the measured time.
    const int width = page->pages()->width();
    window.resize(900, 700);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->pages()->width() < width; }, 5000));
    page->_go(100000);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentPage() == 100000; }, 5000));
    EXPECT_EQ(turns.late, 0) << "longest turn " << turns.longest << " ms";
}

TEST_F(PdfReader, AGiantPageIsDrawnAtTheShownSize)
{
    // 200,000 points a side: 266,667 pixels at 100 %, 284 GB as one picture.
    const QString path = dir.filePath(QStringLiteral("gigante.pdf"));
    test::writeFile(path, test::sharedPagesPdf(1, 1, QSizeF(200000, 200000), "0 0 1 rg 0 0 200000 200000 re f"));
    PdfReaderPage* page = open({ QStringLiteral("gigante.pdf"), std::nullopt, path });
    PdfPagesCanvas* canvas = page->pages()->canvas();
    const PdfRenderQueue& renders = canvas->renders();
    // What is shown, and around it a quarter of the view above and below, an eighth each side.
    const QSizeF view = QSizeF(canvas->viewport()->size()) * canvas->viewport()->devicePixelRatioF();
    // The largest picture allowed, in device pixels: an eighth on both sides makes 1.25 widths, a
    // quarter above and below 1.5 heights, and 2 leaves room for rounding. A view of 1000 × 600
    // allows 1252 × 902 = 1,129,304 pixels.
    const qint64 most = qint64(view.width() * 1.25 + 2) * qint64(view.height() * 1.5 + 2);
    for (const char* percent : { "100%", "800%" }) {
        SCOPED_TRACE(percent);
        // Zooms one step at a time and waits for the label to change, so no step is sent before
        // the last one took effect. A label that stops changing ends the test instead of looping
        // for ever.
        while (page->zoomLabel()->text() != QLatin1String(percent)) {
            const QString before = page->zoomLabel()->text();
            page->_zoom(true);
            ASSERT_TRUE(pellara::test::waitUntil([&] { return page->zoomLabel()->text() != before; }, 5000));
        }
        // Drawn at the size shown: a picture at this zoom covers the middle of the view.
        const qint64 shownWidth = std::llround(canvas->layout().pageRect(0).width * canvas->devicePixelRatioF());
        // A single pixel: the scroll offsets plus the centre of the viewport. A picture covering
        // it at the full page size of this zoom shows that the view was drawn sharp and not
        // enlarged from a smaller one.
        const QRect middle(QPoint(canvas->horizontalScrollBar()->value(), canvas->verticalScrollBar()->value())
                + canvas->viewport()->rect().center(),
            QSize(1, 1));
        ASSERT_TRUE(pellara::test::waitUntil(
            [&] {
                const auto* held = renders.covering(0, QSize(int(shownWidth), int(shownWidth)), middle);
                return held && !held->image.isNull();
            },
            20000));
        // The whole page is blue, so the centre has to be blue wherever the zoom has scrolled to.
        EXPECT_EQ(centreOf(canvas->viewport()), 0x0000ffu) << std::hex << centreOf(canvas->viewport());
        EXPECT_LE(renders.largestDrawn(), most);
        // Limits the pictures kept together, not just the largest one: eight views' worth of
        // pixels, however large the zoomed page is.
        EXPECT_LE(renders.heldPixels(), 8 * qint64(view.width() * view.height()));
    }
}
