// The reader and the pages view offscreen, with PDFs written by the test: page controls,
// the input, zoom shortcuts, thumbnails drawn for visible pages only, and documents the
// renderer cannot open (truncated, encrypted).
#include "pdf/widgets/pdf_pages_view.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "pdf/widgets/pdf_thumbnails.h"
#include "pdf_fixtures.h"
#include "test_support.h"
#include "ui/viewer_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Gives each test its own temporary folder and window, with helpers to write a PDF and open it in
// a reader.
class PdfReader : public testing::Test {
protected:
    // Writes the PDF into the temporary folder and returns its path. A second call with the same
    // name overwrites the first file.
    QString pdf(int pages, const QString& name = QStringLiteral("doc.pdf"))
    {
        const QString path = dir.filePath(name);
        test::writePdf(path, pages);
        return path;
    }

    // A reader in a shown window, as the viewer window holds it.
    PdfReaderPage* open(const PdfSource& source)
    {
        window.resize(1100, 760);
        window.show();
        ViewerDialog* d = new ViewerDialog(&window, new PdfReaderPage(source), {});
        auto* page = qobject_cast<PdfReaderPage*>(d->content());
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a pointer can't do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->opening(); }, 5000)); // its size settled
        return page;
    }

    // Declared before the window so that it is destroyed after it: the widgets go first, then the
    // files they may still have open.
    QTemporaryDir dir;
    QWidget window;
};

} // namespace

TEST_F(PdfReader, PageInputClampsAndFollowsThePages)
{
    // The source is a name, optional bytes and a path. With nullopt for the bytes, the document is
    // read from the path.
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(3) });
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 3"));
    EXPECT_TRUE(page->openOutside());
    QLineEdit* input = page->pageInput();
    input->setFocus();
    // Selecting everything makes the typed 9 replace the number shown. The document has 3 pages,
    // so 9 is clamped to 3.
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("9"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().currentPage() == 3; }, 5000));
    EXPECT_EQ(input->text(), QStringLiteral("3"));
    input->clear();
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), QStringLiteral("3")); // empty: stays on the current page
    QTest::keyClicks(input, QStringLiteral("x")); // digits only
    EXPECT_EQ(input->text(), QStringLiteral("3"));

    // Scrolling while the input is focused keeps what is typed.
    input->setText(QStringLiteral("2"));
    // setText emits no textEdited signal, so the state is given the same text by hand, as if it
    // had been typed.
    page->state().setInputText(QStringLiteral("2"));
    // Moves the view directly instead of submitting the input, as scrolling would. The current
    // page becomes 1 while the focused input keeps its 2.
    page->pages()->goToPage(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().currentPage() == 1; }, 5000));
    EXPECT_EQ(input->text(), QStringLiteral("2"));
}

TEST_F(PdfReader, GoingToAPageShowsThatPage)
{
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(12) });
    page->_go(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().currentPage() == 6; }, 5000));
    EXPECT_EQ(page->pages()->currentPage(), 6);
    // One step up from 100%. Every page changes height on the way, so the view has to move its
    // scroll position to stay on page 6.
    page->_zoom(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->zoomLabel()->text() == QStringLiteral("125%"); }, 5000));
    EXPECT_EQ(page->pages()->currentPage(), 6);
    EXPECT_EQ(page->pageInput()->text(), QStringLiteral("6"));
}

TEST_F(PdfReader, ZoomShortcutsShowTheRenderersFactor)
{
    PdfReaderPage* page = open({ QStringLiteral("doc.pdf"), std::nullopt, pdf(2) });
    EXPECT_EQ(page->zoomLabel()->text(), QStringLiteral("100%"));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->zoomLabel()->text() == QStringLiteral("125%"); }, 5000));
    // Two steps down from 125%: first to 100%, then to 75%.
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->zoomLabel()->text() == QStringLiteral("75%"); }, 5000));
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    // The fitted factor depends on the window's size, so the expected label is computed from it
    // and rounded: 0.874 would read "87%".
    const double fit = page->pages()->fitFactor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->zoomLabel()->text() == QString::number(qRound(fit * 100)) + QLatin1Char('%'); }, 5000));
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W closes the viewer at once; the stack is checked without turning the event loop.
    EXPECT_TRUE(ViewerDialog::stack().isEmpty());
}

TEST_F(PdfReader, ThumbnailsAreDrawnForVisiblePagesAndFollowTheCurrentPage)
{
    PdfReaderPage* page = open({ QStringLiteral("big.pdf"), std::nullopt, pdf(2000, QStringLiteral("big.pdf")) });
    PdfThumbnails* thumbs = page->thumbnails();
    // A long document is measured off the UI thread first; the controls wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->countLabel()->text() == QStringLiteral("de 2000"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->model().requests() > 0; }, 5000));
    // Whole items that fit, plus 2 for the division's remainder and an item cut at an edge. With
    // items 196 high, a viewport of 600 gives 3 + 2 = 5.
    const int visibleItems = thumbs->viewport()->height() / pdfThumbnailItemHeight + 2;
    EXPECT_LE(thumbs->model().requests(), visibleItems);
    page->_go(40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().currentPage() == 40; }, 5000));
    // Page 40 is the item at index 39, so its top lies 39 item heights down, and the column jumps
    // to put it first.
    EXPECT_EQ(thumbs->verticalScrollBar()->value(), 39 * pdfThumbnailItemHeight);
    // One turn of the event loop lets the column request the thumbnails of its new position before
    // they are counted.
    QTest::qWait(0);
    // At most two screenfuls, the first and the one around page 40. Drawing the pages jumped over
    // would exceed this.
    EXPECT_LE(thumbs->model().requests(), 2 * visibleItems);

    // Hiding the column.
    page->state().toggleThumbnails();
    EXPECT_FALSE(thumbs->isVisible());
}

TEST_F(PdfReader, BytesHaveNoOpenOutsideAndEachBufferItsIdentity)
{
    // The same file as bytes with an empty path: there is nothing on disk to hand to another
    // program, so the reader has no button for it.
    const QByteArray bytes = test::readFile(pdf(1));
    PdfReaderPage* page = open({ QStringLiteral("remoto.pdf"), bytes, QString() });
    EXPECT_EQ(page->openOutside(), nullptr);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 1"));
    PdfPagesView other({ QStringLiteral("remoto.pdf"), bytes, QString() }, {});
    EXPECT_TRUE(page->pages()->identity().startsWith(QStringLiteral("remoto.pdf#")));
    // Same name and same bytes, yet a different identity: it belongs to the buffer given to each
    // view, not to its content.
    EXPECT_NE(page->pages()->identity(), other.identity());
}

TEST_F(PdfReader, UnreadableDocumentsShowTheErrorStateAndLeaveTheControlsInert)
{
    // Leaves doc.pdf in the folder, which the encryption step below reads.
    QByteArray whole = test::readFile(pdf(5));
    const QString truncated = dir.filePath(QStringLiteral("cortado.pdf"));
    // Keeps only the first third. A PDF's cross-reference data normally stands at the end, so it
    // is lost here.
    test::writeFile(truncated, whole.left(whole.size() / 3));
    const QString garbage = dir.filePath(QStringLiteral("lixo.pdf"));
    test::writeFile(garbage, QByteArray(4096, 'x'));
    const QString encrypted = dir.filePath(QStringLiteral("senha.pdf"));
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is needed (scripts/deps)";
    // qpdf takes the user password, the owner password and the key length, and "--" ends the
    // encryption options. execute() waits for the program, and 0 means that the encrypted copy was
    // written.
    ASSERT_EQ(
        QProcess::execute(qpdf,
            { QStringLiteral("--encrypt"), QStringLiteral("segredo"), QStringLiteral("dono"), QStringLiteral("256"),
                QStringLiteral("--"), dir.filePath(QStringLiteral("doc.pdf")), encrypted }),
        0);

    const struct {
        QString path;
        QString message;
    } cases[] = {
        { garbage, describePdfError(QPdfDocument::Error::InvalidFileFormat) },
        { encrypted, QStringLiteral("Este PDF é protegido por senha.") },
        { dir.filePath(QStringLiteral("nada.pdf")), QStringLiteral("Arquivo não encontrado.") },
    };
    for (const auto& c : cases) {
        // The error must be known as soon as the constructor returns: no window is shown and no
        // event loop turns before the checks.
        PdfPagesView view({ QStringLiteral("x.pdf"), std::nullopt, c.path }, {});
        EXPECT_EQ(view.errorText(), c.message) << c.path.toStdString();
        EXPECT_FALSE(view.ready());
    }
    // A truncated file is either repaired by the renderer or shown as unreadable; never a crash.
    PdfPagesView cut({ QStringLiteral("x.pdf"), std::nullopt, truncated }, {});
    EXPECT_TRUE(cut.ready() || !cut.errorText().isEmpty());

    PdfReaderPage* page = open({ QStringLiteral("senha.pdf"), std::nullopt, encrypted });
    // Without a ready document, both calls must change nothing: the zoom stays at 100% and the
    // count at 0.
    page->_go(2);
    page->_zoom(true);
    EXPECT_EQ(page->zoomLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("de 0"));
    EXPECT_FALSE(page->thumbnails()->isVisible());
}
