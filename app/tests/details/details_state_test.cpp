// The details panel's description and width, and the image viewer's paging and zoom,
// without a window.
#include "details/details_view.h"
#include "details/image_viewer_state.h"

#include <gtest/gtest.h>

using namespace pellara;

namespace {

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

TEST(CanZoom, TheViewersFormatsForFilesOnly)
{
    for (const char* yes : { "a.png", "b.JPG", "c.jpeg", "d.gif", "e.webp", "f.BMP" })
        EXPECT_TRUE(canZoom(entry(QString::fromUtf8(yes)))) << yes;
    for (const char* no : { "a.svg", "b.heic", "c.tiff", "png", "d.png.txt" })
        EXPECT_FALSE(canZoom(entry(QString::fromUtf8(no)))) << no;
    EXPECT_FALSE(canZoom(entry(QStringLiteral("pics.png"), true)));
}

TEST(DescribeDetails, NoSingleEntryDescribesTheFolder)
{
    // With several selected the page passes none: the folder is described with the whole count.
    const DetailsView v = describeDetails(std::nullopt, QStringLiteral("Documentos"), 12);
    EXPECT_EQ(v.mode, DetailsView::Mode::summary);
    EXPECT_EQ(v.picture, DetailsView::Picture::brand);
    EXPECT_EQ(v.name, QStringLiteral("Documentos"));
    EXPECT_EQ(v.rows, (QList<DetailsRow> { { QStringLiteral("Itens"), QStringLiteral("12") } }));
    const DetailsView several = describeDetails(std::nullopt, QStringLiteral("Documentos"), 12, "3 selecionados · 4 B");
    EXPECT_EQ(several.rows,
        (QList<DetailsRow> { { QStringLiteral("Itens"), QStringLiteral("12") },
            { QStringLiteral("Seleção"), QStringLiteral("3 selecionados · 4 B") } }));
}

TEST(DescribeDetails, APreviewedFileAndOtherEntries)
{
    const DetailsView text = describeDetails(entry(QStringLiteral("a.md"), false, 2048), {}, 3);
    EXPECT_EQ(text.mode, DetailsView::Mode::preview);
    EXPECT_EQ(text.kind, PreviewKind::text);
    EXPECT_EQ(text.footer, QStringLiteral("Arquivo MD · 2.0 KB · 05/03/2024 09:07"));

    const DetailsView photo = describeDetails(entry(QStringLiteral("p.jpg"), false, 10), {}, 3);
    EXPECT_EQ(photo.mode, DetailsView::Mode::summary);
    EXPECT_EQ(photo.picture, DetailsView::Picture::image);
    EXPECT_EQ(photo.rows.size(), 4);
    EXPECT_EQ(photo.rows.at(1), (DetailsRow { QStringLiteral("Tamanho"), QStringLiteral("10 B") }));
    EXPECT_EQ(photo.rows.at(3), (DetailsRow { QStringLiteral("Local"), QStringLiteral("/f/p.jpg") }));

    const DetailsView folder = describeDetails(entry(QStringLiteral("src"), true), {}, 3);
    EXPECT_EQ(folder.picture, DetailsView::Picture::thumbnail);
    QStringList labels;
    for (const DetailsRow& r : folder.rows)
        labels << r.label;
    EXPECT_EQ(labels, (QStringList { QStringLiteral("Tipo"), QStringLiteral("Modificado"), QStringLiteral("Local") }));
}

TEST(DescribeDetails, ALinkShowsItsTargetAndABrokenOneSaysSo)
{
    const auto link = [](const QString& name, bool isDir, bool broken) {
        FileEntry e = entry(name, isDir, 9);
        e.isLink = true;
        e.linkTarget = QStringLiteral("/srv/projetos");
        e.broken = broken;
        return e;
    };
    const DetailsView folder = describeDetails(link(QStringLiteral("obra"), true, false), {}, 3);
    EXPECT_EQ(folder.rows,
        (QList<DetailsRow> { { QStringLiteral("Tipo"), QStringLiteral("Pasta (link)") },
            { QStringLiteral("Destino"), QStringLiteral("/srv/projetos") },
            { QStringLiteral("Modificado"), QStringLiteral("05/03/2024 09:07") },
            { QStringLiteral("Local"), QStringLiteral("/f/obra") } }));

    // A broken link is described, never previewed or zoomed.
    for (const char* name : { "velho.md", "velho.png", "velho" }) {
        const DetailsView broken = describeDetails(link(QString::fromUtf8(name), false, true), {}, 3);
        EXPECT_EQ(broken.mode, DetailsView::Mode::summary) << name;
        EXPECT_EQ(broken.picture, DetailsView::Picture::thumbnail) << name;
        ASSERT_GE(broken.rows.size(), 2) << name;
        EXPECT_EQ(broken.rows.at(0), (DetailsRow { QStringLiteral("Tipo"), QStringLiteral("Link quebrado") })) << name;
        EXPECT_EQ(broken.rows.at(1), (DetailsRow { QStringLiteral("Destino"), QStringLiteral("/srv/projetos (não existe)") }))
            << name;
    }

    const DetailsView text = describeDetails(link(QStringLiteral("leia.md"), false, false), {}, 3);
    EXPECT_EQ(text.mode, DetailsView::Mode::preview);
    EXPECT_EQ(text.footer, QStringLiteral("Arquivo MD (link) · 9 B · 05/03/2024 09:07 · Destino: /srv/projetos"));
}

TEST(DetailsWidth, KeptBetween220AndTheWindowBound)
{
    EXPECT_EQ(clampDetailsWidth(260, 1280), 260);
    EXPECT_EQ(clampDetailsWidth(100, 1280), 220);
    EXPECT_EQ(clampDetailsWidth(900, 1280), 640); // 1280 − 640
    EXPECT_EQ(clampDetailsWidth(900, 800), 260); // the bound never drops below 260
    EXPECT_EQ(clampDetailsWidth(3000, 3000), 1400);
    EXPECT_EQ(dragDetailsWidth(260, -40, 1280), 300); // dragging left widens
    EXPECT_EQ(dragDetailsWidth(260, 100, 1280), 220);
}

class ImageViewer : public testing::Test {
protected:
    QList<FileEntry> list { entry(QStringLiteral("a.png")), entry(QStringLiteral("notes.txt")),
        entry(QStringLiteral("b.jpg")), entry(QStringLiteral("c.gif")) };
};

TEST_F(ImageViewer, PagesOverTheImagesOfTheListAndStopsAtTheEnds)
{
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
    const QPointF underCentre = s.transform().inverted().map(QPointF(400, 300));
    s.zoom(1.4);
    EXPECT_NEAR(s.scale(), 1.96, 1e-9);
    const QPointF after = s.transform().inverted().map(QPointF(400, 300));
    EXPECT_NEAR(after.x(), underCentre.x(), 1e-9);
    EXPECT_NEAR(after.y(), underCentre.y(), 1e-9);
    s.zoom(1 / 1.4);
    s.zoom(1 / 1.4);
    EXPECT_TRUE(s.transform().isIdentity());
    for (int i = 0; i < 20; ++i)
        s.zoom(1.4);
    EXPECT_DOUBLE_EQ(s.scale(), 12.0);
    s.fit();
    EXPECT_TRUE(s.transform().isIdentity());
    s.pan({ 5, 5 }); // nothing to pan at the fit
    EXPECT_TRUE(s.transform().isIdentity());
}
