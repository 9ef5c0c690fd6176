// The file views draw item pictures through QuickLook's caches, asked for only by the rows
// that are painted, and a picture that arrives late lands only on its own item.
#include "core/async.h"
#include "fake_pictures_system.h"
#include "files/entry_model.h"
#include "files/file_selection.h"
#include "files/item_pictures.h"
#include "files/quick_look.h"
#include "files/widgets/columns_view.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::FakePicturesSystem;

namespace {

FileEntry pictureEntry(const QString& path, bool isDir = false)
{
    FileEntry e;
    e.path = path;
    e.name = path.section(QLatin1Char('/'), -1);
    e.isDir = isDir;
    e.size = 5;
    // Size and time are the same for all entries, so only the path and the folder flag tell two of
    // them apart.
    e.modified = QDateTime::fromMSecsSinceEpoch(1000);
    return e;
}

QByteArray png(QColor color)
{
    QImage image(QSize(64, 64), QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int pixelsNear(const QImage& image, const QRect& area, QColor color)
{
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside the area, hence the inclusive
    // bounds. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) < 24 && qAbs(c.green() - color.green()) < 24
                && qAbs(c.blue() - color.blue()) < 24)
                ++n;
        }
    return n;
}

// Lets decoding on the pool end and its results reach the UI thread.
void drainDecoding()
{
    // One round may not be enough, because a delivered event can start more work on the pool.
    // Tests that expect no change use this, since they have no signal to wait for.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

class ViewPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { QuickLook::clearCaches(); }
    void TearDown() override { QuickLook::clearCaches(); }

    // The paths of the calls made so far, each with its method ("icon:/d/x" → "/d/x").
    QSet<QString> calledPaths(const QString& method) const
    {
        // A path asked for twice appears once here, so a test that cares about repeated requests
        // compares system.calls itself.
        QSet<QString> out;
        for (const QString& call : system.calls)
            if (call.startsWith(method + ":"))
                out.insert(call.mid(method.size() + 1));
        return out;
    }

    FakePicturesSystem system;
};

// The rows of `view` that are on screen, as paths.
QSet<QString> paintedPaths(QAbstractItemView* view, const EntryModel& model)
{
    QSet<QString> out;
    // A row cut by the edge of the viewport counts as shown. One that the view has not placed yet
    // has an empty rectangle, which intersects nothing.
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model.rowCount(); ++row)
        if (view->visualRect(model.index(row)).intersects(shown))
            out.insert(model.at(row).path);
    return out;
}

// The highest and lowest position in `listing` of these paths.
int highestRow(const QSet<QString>& paths, const QList<FileEntry>& listing)
{
    // With no match the result stays -1, which would pass an upper limit. The caller therefore
    // checks first that the painted rows did ask.
    int highest = -1;
    for (int i = 0; i < listing.size(); ++i)
        if (paths.contains(listing.at(i).path))
            highest = i;
    return highest;
}

int lowestRow(const QSet<QString>& paths, const QList<FileEntry>& listing)
{
    for (int i = 0; i < listing.size(); ++i)
        if (paths.contains(listing.at(i).path))
            return i;
    // With no match the result is one past the last row, which would pass a lower limit. The
    // caller first waits until the last row has asked.
    return int(listing.size());
}

} // namespace

TEST_F(ViewPicturesTest, OnlyPaintedRowsAskForPictures)
{
    struct Case {
        ViewMode mode;
        bool columnsStyle;
        QString name; // %1: the row number
        bool isDir;
        QString method;
        bool oneKind; // every row shares one icon
    };
    const QList<Case> cases = {
        { ViewMode::list, false, "arquivo%1.k%1", false, "icon", false },
        { ViewMode::tree, false, "pasta%1", true, "icon", false },
        { ViewMode::list, false, "foto%1.png", false, "icon", true }, // rows show icons, not previews
        { ViewMode::icons, false, "foto%1.png", false, "thumbnail", false },
        { ViewMode::columns, true, "notas%1", false, "icon", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(int(c.mode)));
        QuickLook::clearCaches();
        system.calls.clear();
        QList<FileEntry> listing;
        // arg() replaces both markers, so row 7 of "arquivo%1.k%1" is "arquivo7.k7". Each such row
        // has a suffix of its own and cannot share an icon, while the "foto%1.png" rows all can.
        for (int i = 0; i < 10000; ++i)
            listing << pictureEntry(QStringLiteral("/d/") + c.name.arg(i), c.isDir);
        FileSelection selection;
        FilesPane pane(QStringLiteral("/d"), c.mode, false, selection, {}, c.columnsStyle);
        pane.resize(800, 600);
        pane.setListing(readyFuture(QList<FileEntry>(listing)));
        pane.show();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !system.calls.isEmpty(); }));
        QCoreApplication::processEvents();
        auto* view = qobject_cast<QAbstractItemView*>(pane.itemView());
        ASSERT_NE(view, nullptr);
        const auto& model = *static_cast<const EntryModel*>(view->model());
        const QSet<QString> painted = paintedPaths(view, model);
        ASSERT_FALSE(painted.isEmpty());
        // The limits below allow 200 rows, which means something only while a screenful is smaller
        // than that.
        ASSERT_LT(painted.size(), 200);
        const QString other = c.method == "icon" ? "thumbnail" : "icon";
        EXPECT_TRUE(calledPaths(other).isEmpty());
        if (c.oneKind) {
            // The whole listing costs one request, made under the path of its first row.
            EXPECT_EQ(system.calls, QStringList { c.method + ":" + listing.first().path });
        } else {
            // Every row on screen asked; nothing asked beyond the first screenful (the grid
            // may paint once more cells before its cell size is set).
            EXPECT_TRUE(calledPaths(c.method).contains(painted));
            EXPECT_LE(highestRow(calledPaths(c.method), listing), 200);
        }

        // Scrolled to the end: the last rows ask, the ones scrolled past never did.
        system.calls.clear();
        if (c.oneKind) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            // The shared icon has not been answered yet, so this also shows that a request still
            // under way is not repeated for new rows.
            EXPECT_TRUE(system.calls.isEmpty());
            continue;
        }
        // The grid lays its cells out in batches: the end is where the last one is placed.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return view->visualRect(model.index(int(listing.size()) - 1)).isValid(); }));
        // The scroll is repeated at each check because the maximum can still grow while cells are
        // being placed; a single jump could stop short of the last row.
        ASSERT_TRUE(pellara::test::waitUntil([&] {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            return calledPaths(c.method).contains(listing.last().path);
        }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(calledPaths(c.method).contains(paintedPaths(view, model)));
        // The calls were cleared before scrolling, so a request from row 5000 would show up here
        // as a value below 9800.
        EXPECT_GE(lowestRow(calledPaths(c.method), listing), 10000 - 200);
    }
}

TEST_F(ViewPicturesTest, AnArrivedPictureRepaintsItsRowAndIsDrawn)
{
    const QList<FileEntry> listing = { pictureEntry("/d/a.txt"), pictureEntry("/d/b.md"), pictureEntry("/d/c", true) };
    FileSelection selection;
    FilesPane pane(QStringLiteral("/d"), ViewMode::list, false, selection, {});
    pane.resize(700, 300);
    pane.setListing(readyFuture(QList<FileEntry>(listing)));
    pane.show();
    // Three different kinds, a .txt, a .md and a folder, share nothing, so each row makes its own
    // request.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return system.calls.size() == 3; }));
    auto* view = qobject_cast<QAbstractItemView*>(pane.itemView());
    ASSERT_NE(view, nullptr);
    // The spy starts once the requests are out and before any answer, so it counts only what
    // arriving pictures change.
    QSignalSpy changed(view->model(), &QAbstractItemModel::dataChanged);

    system.answer("icon:/d/b.md", png(Qt::red));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !changed.isEmpty(); }));
    ASSERT_EQ(changed.size(), 1);
    // The first and last index of the change are both row 1: the picture repaints its own row and
    // leaves the neighbours alone.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);

    // The picture is drawn in its row's icon square; the others still show their kind icon.
    const QImage shot = view->viewport()->grab().toImage();
    const QRect row1 = view->visualRect(view->model()->index(1, 0));
    const QRect row0 = view->visualRect(view->model()->index(0, 0));
    // Only the first 80 pixels of the row are searched, the part that holds the icon.
    const QRect left1(row1.left(), row1.top(), 80, row1.height());
    const QRect left0(row0.left(), row0.top(), 80, row0.height());
    // More than 200 matches takes a solid square of about 15 by 15, so stray coloured edges would
    // not be enough.
    EXPECT_GT(pixelsNear(shot, left1, Qt::red), 200);
    EXPECT_EQ(pixelsNear(shot, left0, Qt::red), 0);
}

TEST_F(ViewPicturesTest, ALatePictureForAnotherFolderIsDropped)
{
    EntryModel model;
    ItemPictures pictures(model, 72, true);
    model.setEntries({ pictureEntry("/a/x.png"), pictureEntry("/a/y.png") });
    EXPECT_TRUE(pictures.picture(model.index(0)).isNull());
    // The lookup returns a null image at once and starts the load. Nobody looked up y.png, so
    // being in the model is not enough to cause a request.
    ASSERT_EQ(system.calls, QStringList { "thumbnail:/a/x.png" });

    model.setEntries({ pictureEntry("/b/z.png") }); // another folder: new rows
    // Created after setEntries, so that the change of folder itself cannot be taken for an
    // arriving picture.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(pictures.picture(model.index(0)).isNull());
    ASSERT_TRUE(system.pending("thumbnail:/b/z.png"));

    // The request was made for row 0, which now belongs to z.png. A result stored by row number
    // would paint the wrong item red.
    system.answer("thumbnail:/a/x.png", png(Qt::red));
    drainDecoding();
    EXPECT_TRUE(changed.isEmpty());
    // Looking up again while z.png is still loading gives a null image, not the red one that has
    // just arrived.
    EXPECT_TRUE(pictures.picture(model.index(0)).isNull());

    system.answer("thumbnail:/b/z.png", png(Qt::green));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    const QImage shown = pictures.picture(model.index(0));
    ASSERT_FALSE(shown.isNull());
    // The comparison can be exact because PNG is lossless and the picture is one solid colour.
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(ViewPicturesTest, AFailedThumbnailFallsBackToTheIconThenToNothing)
{
    EntryModel model;
    ItemPictures pictures(model, 72, true);
    model.setEntries({ pictureEntry("/a/doc.pdf"), pictureEntry("/a/nada.bin") });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    pictures.picture(model.index(0));
    pictures.picture(model.index(1));
    // The two items fail in different ways, one with bytes that do not decode and one with a
    // failed call. Both must move on to the icon.
    system.answer("thumbnail:/a/doc.pdf", "not an image");
    system.fail("thumbnail:/a/nada.bin");
    ASSERT_TRUE(
        pellara::test::waitUntil([&] { return system.pending("icon:/a/doc.pdf") && system.pending("icon:/a/nada.bin"); }));
    system.answer("icon:/a/doc.pdf", png(Qt::blue));
    system.answer("icon:/a/nada.bin", "still not an image");
    // Two row changes are expected in all, although only doc.pdf ends up with a picture.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return changed.size() == 2; }));
    EXPECT_EQ(pictures.picture(model.index(0)).pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(pictures.picture(model.index(1)).isNull()); // the kind icon is drawn
    // Two thumbnails and two icons make four. The lookups just above added none, so even the item
    // that failed twice is not tried again.
    EXPECT_EQ(system.calls.size(), 4); // nothing asked again
}

TEST_F(ViewPicturesTest, AncestorColumnsAskForTheirRowsIcons)
{
    ColumnsView::Actions actions;
    actions.list = [](const QString& folder) {
        QList<FileEntry> out;
        for (int i = 0; i < 3; ++i)
            out << pictureEntry(folder + (folder == "/" ? "" : "/") + QStringLiteral("item%1.e%1").arg(i));
        out << pictureEntry(folder + (folder == "/" ? "" : "/") + "d", true);
        return readyFuture(std::move(out));
    };
    ColumnsView columns(actions);
    columns.resize(900, 400);
    columns.show("/", "/d", false, nullptr);
    // ColumnsView has a show() with arguments, which hides the one from QWidget, so the base class
    // must be named to make the widget visible.
    columns.QWidget::show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return system.calls.size() == 4; }));
    // Compared as a set because the order of the requests does not matter. The four paths are all
    // rows of the root; none comes from inside "/d".
    EXPECT_TRUE(calledPaths("icon") == (QSet<QString> { "/item0.e0", "/item1.e1", "/item2.e2", "/d" }))
        << system.calls.join(' ').toStdString();
    EXPECT_TRUE(calledPaths("thumbnail").isEmpty());
}

// A picture whose context goes while it loads ends without one, and nothing runs on the dead
// context afterwards (a Debug build's Qt checks abort on a continuation that would).
TEST_F(ViewPicturesTest, APictureWhoseContextGoesEndsWithoutOne)
{
    auto context = std::make_unique<QObject>();
    QFuture<QImage> picture = loadItemPicture(pictureEntry("/d/a.txt"), false, 44, context.get());
    // The context must go while the request is out, so the test first makes sure that it was sent.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return system.pending("icon:/d/a.txt"); }));
    context.reset();
    system.answer("icon:/d/a.txt", png(Qt::red));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return picture.isFinished(); }));
    // The future does finish, but empty. Code that takes a picture this way has to check for a
    // result before reading it.
    EXPECT_EQ(picture.resultCount(), 0);
}
