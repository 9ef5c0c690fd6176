/*
 * Runs the Thumbnail widget against a fake pictures system, so that each test decides when a
 * request succeeds, fails or brings bytes that are no image. Requests pile up in system.calls as
 * "method:path", with thumbnail and icon as the two methods. A picture reaches the widget later,
 * through the event loop, so the tests wait for the loaded signal before they look at the image or
 * count pixels. QuickLook's caches outlive a widget, which is why they are emptied around each
 * test and again between cases.
 */
#include "fake_pictures_system.h"
#include "files/quick_look.h"
#include "files/widgets/thumbnail.h"
#include "test_support.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::FakePicturesSystem;

namespace {

FileEntry thumbEntry(const QString& path, bool isDir = false, qint64 mtimeMs = 1000)
{
    FileEntry e;
    e.path = path;
    e.name = path.section(QLatin1Char('/'), -1);
    e.isDir = isDir;
    e.size = 5;
    // The time is the one detail a test changes to make the same path count as a different
    // picture.
    e.modified = QDateTime::fromMSecsSinceEpoch(mtimeMs);
    return e;
}

QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// How many pixels of the widget's picture are close to `color`.
int pixelsNear(QWidget& widget, QColor color)
{
    const QImage image = widget.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance of 24 per channel lets blended edges count: for a red of 255, values
            // from 232 up match. Pixels with an alpha of 200 or less are left out whatever their
            // colour.
            if (c.alpha() > 200 && qAbs(c.red() - color.red()) < 24 && qAbs(c.green() - color.green()) < 24
                && qAbs(c.blue() - color.blue()) < 24)
                ++n;
        }
    }
    return n;
}

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override { QuickLook::clearCaches(); }
    void TearDown() override { QuickLook::clearCaches(); }
    FakePicturesSystem system;
};

} // namespace

TEST_F(ThumbnailTest, AFileWithPreviewsShowsItsThumbnail)
{
    Thumbnail thumb(thumbEntry("/d/foto.png"), 72, true);
    QSignalSpy loaded(&thumb, &Thumbnail::loaded);
    EXPECT_TRUE(thumb.showsKindIcon());
    system.answer("thumbnail:/d/foto.png", png(QSize(40, 20), Qt::red));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !loaded.isEmpty(); }));
    loaded.clear();
    EXPECT_EQ(thumb.image().size(), QSize(40, 20));
    EXPECT_EQ(system.calls, QStringList { "thumbnail:/d/foto.png" });
    EXPECT_EQ(thumb.size(), QSize(72, 72));
    // A 40 by 20 picture fitted to 72 wide covers 72 by 36, or 2592 pixels, and half of that is
    // asked for. Drawn unscaled it would cover only 800 and fail.
    EXPECT_GT(pixelsNear(thumb, Qt::red), 72 * 36 / 2); // drawn to fit, proportions kept
}

TEST_F(ThumbnailTest, FallsBackToTheSystemIconThenToTheKindIcon)
{
    struct Case {
        FileEntry item;
        bool previews;
        QStringList calls;
    };
    const QList<Case> cases = {
        { thumbEntry("/d/a.pdf"), true, { "thumbnail:/d/a.pdf", "icon:/d/a.pdf" } },
        { thumbEntry("/d/b.pdf"), false, { "icon:/d/b.pdf" } },
        { thumbEntry("/d/pasta", true), true, { "icon:/d/pasta" } },
    };
    for (const Case& c : cases) {
        // Without this, a picture kept from the case before could stand in for a request that this
        // case must make.
        QuickLook::clearCaches();
        system.calls.clear();
        Thumbnail thumb(c.item, 22, c.previews);
        QSignalSpy loaded(&thumb, &Thumbnail::loaded);
        EXPECT_EQ(thumb.size(), QSize(22, 22));
        // Two expected calls mean that the thumbnail is tried first. Its bytes must fail to decode
        // before the icon is asked for, so the icon can be answered only once it is pending.
        if (c.calls.size() == 2) {
            system.answer(c.calls[0], "not an image");
            ASSERT_TRUE(pellara::test::waitUntil([&] { return system.pending(c.calls[1]); }));
        }
        system.answer(c.calls.last(), png(QSize(128, 128), Qt::blue));
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !loaded.isEmpty(); }));
        loaded.clear();
        EXPECT_EQ(system.calls, c.calls);
        EXPECT_EQ(thumb.image().size(), QSize(128, 128));
    }
}

TEST_F(ThumbnailTest, NothingLoadedShowsTheKindIconInItsColour)
{
    const ColorScheme& scheme = Theme::instance().scheme();
    Thumbnail folderThumb(thumbEntry("/d/pasta", true), 72, true);
    Thumbnail fileThumb(thumbEntry("/d/notas.txt"), 72, false);
    system.fail("icon:/d/pasta");
    system.fail("icon:/d/notas.txt");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return system.calls.size() == 2; }));
    // A recorded call is not yet a handled failure; one more turn of the event loop lets the
    // failures reach the widgets.
    QTest::qWait(0);
    EXPECT_TRUE(folderThumb.showsKindIcon());
    EXPECT_TRUE(fileThumb.showsKindIcon());
    EXPECT_GT(pixelsNear(folderThumb, scheme.primary), 100);
    EXPECT_EQ(pixelsNear(folderThumb, scheme.onSurfaceVariant), 0);
    EXPECT_GT(pixelsNear(fileThumb, scheme.onSurfaceVariant), 100);
}

TEST_F(ThumbnailTest, TheOldPictureStaysUntilTheNewOneIsReady)
{
    Thumbnail thumb(thumbEntry("/d/foto.png", false, 1000), 72, true);
    QSignalSpy loaded(&thumb, &Thumbnail::loaded);
    system.answer("thumbnail:/d/foto.png", png(QSize(30, 30), Qt::red));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !loaded.isEmpty(); }));
    loaded.clear();

    thumb.setEntry(thumbEntry("/d/foto.png", false, 2000), 72, true); // touched: a new key
    EXPECT_EQ(thumb.image().size(), QSize(30, 30));
    system.answer("thumbnail:/d/foto.png", png(QSize(50, 50), Qt::green));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !loaded.isEmpty(); }));
    loaded.clear();
    EXPECT_EQ(thumb.image().size(), QSize(50, 50));
}

TEST_F(ThumbnailTest, RowsOfOneKindShareOneIconRequest)
{
    Thumbnail first(thumbEntry("/d/a.JPG"), 22, false);
    Thumbnail second(thumbEntry("/d/b.jpg"), 22, false);
    QSignalSpy firstLoaded(&first, &Thumbnail::loaded);
    QSignalSpy secondLoaded(&second, &Thumbnail::loaded);
    // The suffixes differ only in case, yet they count as one kind. The request carries the path
    // of the widget that asked first, and its answer serves both.
    EXPECT_EQ(system.calls, QStringList { "icon:/d/a.JPG" });
    system.answer("icon:/d/a.JPG", png(QSize(16, 16), Qt::blue));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !firstLoaded.isEmpty() && !secondLoaded.isEmpty(); }));
    EXPECT_EQ(first.image().size(), QSize(16, 16));
    EXPECT_EQ(second.image().size(), QSize(16, 16));
}
