// The image viewer's formats, paging and zoom, without a window.
#include "image_viewer/image_viewer_state.h"

#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Builds an entry from values alone. No test creates anything under /f/, so the name and the
// folder flag are what the checks turn on.
FileEntry entry(const QString& name, bool isDir = false, qint64 size = 0)
{
    FileEntry e;
    e.name = name;
    e.path = QStringLiteral("/f/") + name;
    e.isDir = isDir;
    e.size = size;
    e.modified = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return e;
}

} // namespace

// The last suffix decides, in either case: "b.JPG" passes and "d.png.txt" does not. A bare "png"
// has no suffix, and a folder fails even when named "pics.png".
TEST(CanZoom, TheViewersFormatsForFilesOnly)
{
    for (const char* yes : { "a.png", "b.JPG", "c.jpeg", "d.gif", "e.webp", "f.BMP" })
        EXPECT_TRUE(canZoom(entry(QString::fromUtf8(yes)))) << yes;
    for (const char* no : { "a.svg", "b.heic", "c.tiff", "png", "d.png.txt" })
        EXPECT_FALSE(canZoom(entry(QString::fromUtf8(no)))) << no;
    EXPECT_FALSE(canZoom(entry(QStringLiteral("pics.png"), true)));
}

// The text file sits between images on purpose, so positions in the list and among the images
// differ.
class ImageViewer : public testing::Test {
protected:
    QList<FileEntry> list { entry(QStringLiteral("a.png")), entry(QStringLiteral("notes.txt")),
        entry(QStringLiteral("b.jpg")), entry(QStringLiteral("c.gif")) };
};

TEST_F(ImageViewer, PagesOverTheImagesOfTheListAndStopsAtTheEnds)
{
    // b.jpg is at 2 in the list but at 1 among the three images, and the title counts from one: "2
    // de 3".
    ImageViewerState s(list, list.at(2));
    ASSERT_EQ(s.images().size(), 3);
    EXPECT_EQ(s.index(), 1);
    EXPECT_EQ(s.title(), QStringLiteral("b.jpg   2 de 3"));
    s.go(1);
    EXPECT_EQ(s.current().name, QStringLiteral("c.gif"));
    s.setViewport({ 800, 600 });
    s.zoom(1.4);
    s.go(1); // at the last image: nothing happens, the zoom stays
    EXPECT_EQ(s.index(), 2);
    EXPECT_DOUBLE_EQ(s.scale(), 1.4);
    s.go(-1); // another image: the zoom resets
    EXPECT_EQ(s.index(), 1);
    EXPECT_TRUE(s.transform().isIdentity());
    // A step past the start is clamped: 1 - 5 gives -4, which becomes 0.
    s.go(-5);
    EXPECT_EQ(s.index(), 0);
}

TEST_F(ImageViewer, AnImageOutsideTheListIsShownAlone)
{
    ImageViewerState s(list, entry(QStringLiteral("found.png")));
    EXPECT_EQ(s.images().size(), 1);
    EXPECT_EQ(s.title(), QStringLiteral("found.png   1 de 1"));
}

TEST_F(ImageViewer, ZoomKeepsTheCentreAndReturnsToTheFit)
{
    ImageViewerState s(list, list.at(0));
    s.setViewport({ 800, 600 });
    s.zoom(1.4);
    EXPECT_DOUBLE_EQ(s.scale(), 1.4);
    EXPECT_EQ(s.transform().map(QPointF(400, 300)), QPointF(400, 300));
    s.pan({ 30, -10 });
    // The inverted transform gives the image point under the middle of the viewport. After a pan,
    // zooming must hold that point in place; the scale becomes 1.4 × 1.4 = 1.96.
    const QPointF underCentre = s.transform().inverted().map(QPointF(400, 300));
    s.zoom(1.4);
    EXPECT_NEAR(s.scale(), 1.96, 1e-9);
    const QPointF after = s.transform().inverted().map(QPointF(400, 300));
    EXPECT_NEAR(after.x(), underCentre.x(), 1e-9);
    EXPECT_NEAR(after.y(), underCentre.y(), 1e-9);
    s.zoom(1 / 1.4);
    s.zoom(1 / 1.4);
    // Back at scale 1 the earlier pan has to be gone too, or the transform would still hold a
    // translation.
    EXPECT_TRUE(s.transform().isIdentity());
    for (int i = 0; i < 20; ++i)
        s.zoom(1.4);
    // Without a limit, twenty steps would reach about 837. The cap of 12 is met on the eighth, as
    // 1.4 to the seventh is about 10.5.
    EXPECT_DOUBLE_EQ(s.scale(), 12.0);
    s.fit();
    EXPECT_TRUE(s.transform().isIdentity());
    s.pan({ 5, 5 }); // nothing to pan at the fit
    EXPECT_TRUE(s.transform().isIdentity());
}
