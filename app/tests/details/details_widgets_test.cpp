// The details panel and its inline picture, which opens the image viewer, offscreen with
// images made by the test (a truncated JPEG among them).
#include "../pdf/pdf_fixtures.h"
#include "../pdf/pdf_shown_pixel.h"
#include "accessibility.h"
#include "details/widgets/details_pane.h"
#include "image_viewer/widgets/image_viewer_page.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "preview/widgets/file_viewer.h"
#include "test_support.h"
#include "ui/elided_label.h"
#include "ui/viewer_dialog.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Each test gets its own folder and window. Widgets made with the window as parent are deleted
// with it, and since members are destroyed in reverse order, that happens before the folder is
// removed.
class Details : public testing::Test {
protected:
    // The extension picks the format on saving, so a .jpg name yields real JPEG bytes, which the
    // truncation test needs.
    QString image(const QString& name, QSize size)
    {
        const QString path = dir.filePath(name);
        test::bandsImage(size).save(path);
        return path;
    }
    // Size and time are read from disk on each call, so calling it again after a write yields an
    // entry that differs.
    static FileEntry entryOf(const QString& path)
    {
        const QFileInfo info(path);
        return { info.fileName(), path, info.isDir(), info.size(), info.lastModified() };
    }
    void showWindow()
    {
        window.resize(1200, 800);
        window.show();
        // Clicks and size checks need a window that is really on screen and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QTemporaryDir dir;
    QWidget window;
};

} // namespace

TEST_F(Details, FolderSummaryAndAPreviewKeptForUnchangedContent)
{
    DetailsPane pane;
    const QList<FileEntry> listing { entryOf(image(QStringLiteral("a.png"), { 10, 10 })),
        entryOf(image(QStringLiteral(".oculto.png"), { 10, 10 })) };
    // No entry means the folder summary. The count is passed apart from the listing, and the
    // hidden file is part of it.
    pane.setInput(std::nullopt, listing, QStringLiteral("fotos"), listing.size());
    EXPECT_EQ(pane.texts(), (QStringList { "fotos", "Itens", "2" }));

    const QString notes = dir.filePath(QStringLiteral(".env"));
    test::writeFile(notes, "A=1\n");
    pane.setInput(entryOf(notes), listing, QStringLiteral("fotos"), 2);
    ContentPreview* first = pane.preview();
    ASSERT_TRUE(first);
    // The text arrives after setInput has returned, so the values can be toggled only once it is
    // shown.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return first->textual()->status() == TextualPreview::Status::shown; }, 5000));
    // Serves as a marker: the choice lives in the preview widget, so it survives only if that
    // widget is kept, and a new one starts with the values hidden.
    first->textual()->toggleValues();
    pane.setInput(entryOf(notes), listing, QStringLiteral("fotos"), 2); // a redraw: same content
    EXPECT_EQ(pane.preview(), first);
    EXPECT_TRUE(first->textual()->valuesShown());
    // Grows from 4 to 8 bytes, so the change is visible by size even if both writes get the same
    // file time.
    test::writeFile(notes, "A=1\nB=2\n");
    pane.setInput(entryOf(notes), listing, QStringLiteral("fotos"), 2); // new size: read again
    // The old pointer is only compared, never followed, as its widget may be gone by now.
    EXPECT_NE(pane.preview(), first);
    EXPECT_FALSE(pane.preview()->textual()->valuesShown());
}

TEST_F(Details, ImagePreviewOpensTheViewerOnTheListingAndShowsBrokenFiles)
{
    showWindow();
    const FileEntry a = entryOf(image(QStringLiteral("a.png"), { 300, 200 }));
    const FileEntry b = entryOf(image(QStringLiteral("b.jpg"), { 300, 200 }));
    test::writeFile(dir.filePath(QStringLiteral("t.txt")), "x");
    // The text file stands between the images to show that the viewer skips it: b.jpg is third in
    // the listing but “2 de 2” in the title.
    const QList<FileEntry> listing { a, entryOf(dir.filePath(QStringLiteral("t.txt"))), b };
    auto* pane = new DetailsPane(&window);
    pane->resize(260, 780);
    pane->show();
    pane->setInput(b, listing, QStringLiteral("f"), 3);
    ImagePreview* preview = pane->imagePreview();
    ASSERT_TRUE(preview);
    // Connected after setInput, which works because the picture finishes loading from the event
    // loop and not inside that call.
    QSignalSpy loaded(preview, &ImagePreview::loaded);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_FALSE(preview->broken());
    // At most 60% of the window's height, which is 480 for a window 800 high.
    EXPECT_LE(preview->height(), int(window.height() * 0.6));
    QTest::mouseClick(preview, Qt::LeftButton);
    ASSERT_EQ(ViewerDialog::stack().size(), 1);
    auto* viewer = qobject_cast<ImageViewerPage*>(ViewerDialog::stack().first()->content());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->title()->text(), QStringLiteral("b.jpg   2 de 2"));
    // The stack is shared by the whole process, so the viewer is closed before going on.
    ViewerDialog::stack().first()->requestClose();

    // Bytes that are no image, and a JPEG cut in half: a broken icon or what could be read.
    const QString bogus = dir.filePath(QStringLiteral("falso.png"));
    test::writeFile(bogus, "not an image at all");
    QByteArray jpeg = test::readFile(b.path);
    const QString cut = dir.filePath(QStringLiteral("cortada.jpg"));
    // Half the bytes keep the JPEG's header but lose the end of its picture data.
    test::writeFile(cut, jpeg.left(jpeg.size() / 2));
    for (const QString& path : { bogus, cut }) {
        ImagePreview p(entryOf(path), listing);
        QSignalSpy done(&p, &ImagePreview::loaded);
        ASSERT_TRUE(done.wait(5000));
        // The cut file only has to finish loading: whether a decoder shows the upper part or gives
        // up is left open. Bytes that are no image must end up as broken.
        if (path == bogus) {
            EXPECT_TRUE(p.broken());
        }
    }
}

TEST_F(Details, APdfPreviewDrawsItsAnnotations)
{
    showWindow();
    const QString path = dir.filePath(QStringLiteral("anotado.pdf"));
    test::writeFile(path, test::annotatedPdf());
    auto* pane = new DetailsPane(&window);
    pane->resize(260, 780);
    pane->show();
    pane->setInput(entryOf(path), { entryOf(path) }, QStringLiteral("f"), 1);
    ASSERT_TRUE(pane->preview());
    auto* pages = qobject_cast<PdfPagesView*>(pane->preview()->pdfPages());
    ASSERT_TRUE(pages);
    PdfPagesCanvas* canvas = pages->canvas();
    // Pages are drawn after the document opens, so the pixel can be read only once page 0 has a
    // picture.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !canvas->renders().picturesOf(0).isEmpty(); }, 10000));
    // The colour appears only if the annotation was drawn along with the page's own content.
    EXPECT_EQ(test::shownPagePixel(canvas, 0, { 0.5, 0.3 }), test::annotationColour);
}

TEST_F(Details, APdfPreviewDrawsItsFilledFormFields)
{
    showWindow();
    const QString path = dir.filePath(QStringLiteral("formulario.pdf"));
    test::writeFile(path, test::filledFormPdf());
    auto* pane = new DetailsPane(&window);
    pane->resize(260, 780);
    pane->show();
    pane->setInput(entryOf(path), { entryOf(path) }, QStringLiteral("f"), 1);
    ASSERT_TRUE(pane->preview());
    auto* pages = qobject_cast<PdfPagesView*>(pane->preview()->pdfPages());
    ASSERT_TRUE(pages);
    PdfPagesCanvas* canvas = pages->canvas();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !canvas->renders().picturesOf(0).isEmpty(); }, 10000));
    const QImage shown = test::shownPage(canvas, 0);
    // One picture of the page serves both checks. The drawn field is a flat colour, so its centre
    // is enough; the shapes of letters vary with the font, so the text field is judged by its
    // number of dark pixels.
    const QImage drawn = test::pagePart(shown, test::formDrawnField);
    EXPECT_EQ(drawn.pixel(drawn.rect().center()), test::formColour);
    EXPECT_GT(test::darkPixels(test::pagePart(shown, test::formTextField)), 50); // "APROVADO"
}

TEST_F(Details, DraggingTheDividerLeftWidensThePanel)
{
    showWindow();
    // Nothing has set a width yet, so the panel opens at its default of 260.
    auto* side = new DetailsSide(new DetailsPane, &window);
    side->show();
    EXPECT_EQ(side->width(), 260);
    // The divider lies on the panel's left edge, so a point 3 pixels in lands on it.
    QWidget* divider = side->childAt(3, 10);
    ASSERT_TRUE(divider);
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(3, 10));
    // Built by hand to carry the left button as held while the pointer is already outside the
    // divider. From the press at x = 3 to −37 is 40 pixels left, so 260 becomes 300.
    QMouseEvent move(QEvent::MouseMove, QPointF(-37, 10), divider->mapToGlobal(QPointF(-37, 10)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &move);
    EXPECT_EQ(side->width(), 300);
    EXPECT_EQ(side->storedWidth(), 300);
    // A drag far to the right stops at the minimum of 220, which the key press below starts from.
    side->dragBy(2000);
    EXPECT_EQ(side->width(), 220);
    // The arrow moves the divider the same way as the mouse, so Left widens, here by 20.
    QTest::keyClick(divider, Qt::Key_Left); // from the keyboard
    EXPECT_EQ(side->width(), 240);
}

TEST_F(Details, EveryViewerControlIsNamedForAssistiveTechnology)
{
    showWindow();
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    test::writePdf(pdf, 3);
    const QString env = dir.filePath(QStringLiteral(".env"));
    test::writeFile(env, "A=1\n");
    const FileEntry photo = entryOf(image(QStringLiteral("p.png"), { 200, 100 }));
    // Looks through the window, then closes the open viewers so that the next check meets only its
    // own controls.
    const auto check = [&](const char* what) {
        EXPECT_EQ(test::unnamedControls(&window), QStringList()) << what;
        for (ViewerDialog* d : ViewerDialog::stack())
            d->requestClose();
    };
    auto* reader = openFileViewer(&window, entryOf(pdf));
    // The reader is checked in its final form, not while the document is still opening.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !reader->opening(); }, 5000));
    check("PDF reader");
    auto* viewer = openFileViewer(&window, entryOf(env));
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return viewer->findChild<TextualPreview*>()->status() == TextualPreview::Status::shown; }, 5000));
    check("file viewer");
    openImageViewer(&window, { photo }, photo);
    check("image viewer");

    auto* side = new DetailsSide(new DetailsPane, &window);
    auto* pane = side->findChild<DetailsPane*>();
    side->show();
    pane->setInput(photo, { photo }, QStringLiteral("f"), 1);
    // The picture has to be in place first, so that the check covers the panel as the user sees
    // it.
    QSignalSpy loaded(pane->imagePreview(), &ImagePreview::loaded);
    ASSERT_TRUE(loaded.wait(5000));
    check("details panel");
}
