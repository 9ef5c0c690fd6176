// The image viewer's page and its decoding, offscreen with images made by the test (a
// 20,000 × 20,000 PNG and SVG bombs among them).
#include "../pdf/pdf_fixtures.h"
#include "image_viewer/image_decode.h"
#include "image_viewer/widgets/image_viewer_page.h"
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

// Gives each test its own temporary folder and window. The folder is declared first, so it is
// removed only after the window has been destroyed.
class ImageViewerWidgets : public testing::Test {
protected:
    QString image(const QString& name, QSize size)
    {
        const QString path = dir.filePath(name);
        test::bandsImage(size).save(path);
        return path;
    }
    // Size and date are read from disk, so the file must be written before this is called.
    static FileEntry entryOf(const QString& path)
    {
        const QFileInfo info(path);
        return { info.fileName(), path, info.isDir(), info.size(), info.lastModified() };
    }
    // Returns void because ASSERT_TRUE can only be used in a function that does.
    void showWindow()
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QTemporaryDir dir;
    QWidget window;
};

} // namespace

TEST_F(ImageViewerWidgets, HugeImagesAndSvgBombsAreDecodedAtTheSizeShown)
{
    // 20,000 × 20,000 pixels: one bit each on disk, 1.6 GB if decoded whole.
    QImage mono(20000, 20000, QImage::Format_Mono);
    mono.fill(1);
    const QString path = dir.filePath(QStringLiteral("enorme.png"));
    ASSERT_TRUE(mono.save(path));
    // Frees the 50 MB bitmap (20,000 × 20,000 / 8 bytes) before the decoding starts.
    mono = QImage();

    // SVG bombs under an image's name (the reader goes by content): a billion laughs, and
    // references that multiply a 200,000-pixel canvas.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a0 \"ha\">\n";
    // Each entity repeats the one before it ten times, so a9 stands for a billion copies of "ha",
    // about two billion characters from a file of a few hundred bytes.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + QByteArray::number(i) + " \""
            + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    laughs += "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><text>&a9;</text></svg>\n";
    const QString laughsPath = dir.filePath(QStringLiteral("risos.png"));
    test::writeFile(laughsPath, laughs);
    QByteArray uses = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                      "width=\"200000\" height=\"200000\"><defs><rect id=\"r0\" width=\"10\" height=\"10\"/>";
    // Each group draws the previous one ten times, so r11 asks for 10 to the 11th rectangles, on
    // top of the oversized canvas.
    for (int i = 1; i < 12; ++i) {
        uses += "<g id=\"r" + QByteArray::number(i) + "\">";
        for (int j = 0; j < 10; ++j)
            uses += "<use xlink:href=\"#r" + QByteArray::number(i - 1) + "\" x=\"" + QByteArray::number(j) + "\"/>";
        uses += "</g>";
    }
    uses += "</defs><use xlink:href=\"#r11\"/></svg>";
    const QString usesPath = dir.filePath(QStringLiteral("usos.jpg"));
    test::writeFile(usesPath, uses);

    for (const QString& file : { path, laughsPath, usesPath }) {
        const DecodedImage d = test::await(decodeImage(file, QSize(1400, 1400)));
        // The natural size is the file's own, and must be reported even though the decoded picture
        // is at most 1400 on its longer side.
        if (file == path) {
            EXPECT_EQ(d.natural, QSize(20000, 20000));
        }
        // Refusing a file and decoding it small are both accepted. What may not happen is an empty
        // image without an error text, or one larger than asked for.
        if (d.image.isNull()) {
            EXPECT_FALSE(d.error.isEmpty()) << file.toStdString();
        } else {
            EXPECT_LE(std::max(d.image.width(), d.image.height()), 1400) << file.toStdString();
        }
    }
}

TEST_F(ImageViewerWidgets, KeysPageAndZoom)
{
    showWindow();
    const QList<FileEntry> list { entryOf(image(QStringLiteral("1.png"), { 400, 300 })),
        entryOf(image(QStringLiteral("2.png"), { 400, 300 })) };
    ViewerDialog* dialog = openImageViewer(&window, list, list.first());
    auto* page = qobject_cast<ImageViewerPage*>(dialog->content());
    ASSERT_TRUE(page);
    // The spy can only be attached once the page exists, so this relies on imageLoaded arriving
    // through the event loop and not during openImageViewer.
    QSignalSpy loaded(page, &ImageViewerPage::imageLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_FALSE(page->canvas()->image().image.isNull());
    QTest::keyClick(page, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(page->state().scale(), 1.4);
    QTest::keyClick(page, Qt::Key_0);
    EXPECT_TRUE(page->state().transform().isIdentity());
    // Pressed before paging so that the identity check after the Right key covers the reset on a
    // new image.
    QTest::keyClick(page, Qt::Key_Equal);
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(page->title()->text(), QStringLiteral("2.png   2 de 2"));
    EXPECT_TRUE(page->state().transform().isIdentity());
    // Already at the last image, so the index stays at 1 and does not wrap to the first.
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(page->state().index(), 1);
    // Zooming out at the fit changes nothing: the fit is the smallest scale.
    QTest::keyClick(page, Qt::Key_Minus);
    EXPECT_TRUE(page->state().transform().isIdentity());
    // Escape closes the viewer, so the dialog and page pointers are not used after this.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(ViewerDialog::stack().isEmpty());

    // An image that is not in the listing (a search result) is shown alone.
    ViewerDialog* alone = openImageViewer(&window, list, entryOf(image(QStringLiteral("busca.png"), { 10, 10 })));
    EXPECT_EQ(qobject_cast<ImageViewerPage*>(alone->content())->title()->text(), QStringLiteral("busca.png   1 de 1"));
    // Closed as well because the stack of open viewers is static and shared by the whole process.
    alone->requestClose();
}
