// The details panel's description and width, without a window.
#include "details/details_view.h"

#include <gtest/gtest.h>

using namespace pellara;

namespace {

// The path is made up: the expected rows follow from these fields, not from a disk.
FileEntry entry(const QString& name, bool isDir = false, qint64 size = 0)
{
    FileEntry e;
    e.name = name;
    e.path = QStringLiteral("/f/") + name;
    e.isDir = isDir;
    e.size = size;
    // Local time, so it is shown as set, with no zone conversion; the single digits check the
    // padding in 05/03 and 09:07.
    e.modified = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return e;
}

} // namespace

TEST(DescribeDetails, NoSingleEntryDescribesTheFolder)
{
    // With several selected the page passes none: the folder is described with the whole count.
    const DetailsView v = describeDetails(std::nullopt, QStringLiteral("Documentos"), 12);
    EXPECT_EQ(v.mode, DetailsView::Mode::summary);
    EXPECT_EQ(v.picture, DetailsView::Picture::brand);
    EXPECT_EQ(v.name, QStringLiteral("Documentos"));
    EXPECT_EQ(v.rows, (QList<DetailsRow> { { QStringLiteral("Itens"), QStringLiteral("12") } }));
    // The selection text arrives ready made and is added as a last row, unchanged. Without it, as
    // above, that row is left out.
    const DetailsView several = describeDetails(std::nullopt, QStringLiteral("Documentos"), 12, "3 selecionados · 4 B");
    EXPECT_EQ(several.rows,
        (QList<DetailsRow> { { QStringLiteral("Itens"), QStringLiteral("12") },
            { QStringLiteral("Seleção"), QStringLiteral("3 selecionados · 4 B") } }));
}

TEST(DescribeDetails, APreviewedFileAndOtherEntries)
{
    // A preview needs the room, so type, size and date share one footer line instead of rows: 2048
    // / 1024 gives 2.0 KB.
    const DetailsView text = describeDetails(entry(QStringLiteral("a.md"), false, 2048), {}, 3);
    EXPECT_EQ(text.mode, DetailsView::Mode::preview);
    EXPECT_EQ(text.kind, PreviewKind::text);
    EXPECT_EQ(text.footer, QStringLiteral("Arquivo MD · 2.0 KB · 05/03/2024 09:07"));

    const DetailsView photo = describeDetails(entry(QStringLiteral("p.jpg"), false, 10), {}, 3);
    EXPECT_EQ(photo.mode, DetailsView::Mode::summary);
    EXPECT_EQ(photo.picture, DetailsView::Picture::image);
    // Tipo, Tamanho, Modificado and Local, in that order, which the indexes below depend on.
    EXPECT_EQ(photo.rows.size(), 4);
    EXPECT_EQ(photo.rows.at(1), (DetailsRow { QStringLiteral("Tamanho"), QStringLiteral("10 B") }));
    EXPECT_EQ(photo.rows.at(3), (DetailsRow { QStringLiteral("Local"), QStringLiteral("/f/p.jpg") }));

    const DetailsView folder = describeDetails(entry(QStringLiteral("src"), true), {}, 3);
    EXPECT_EQ(folder.picture, DetailsView::Picture::thumbnail);
    // Labels are enough here: a folder has no Tamanho row, which leaves three rows where the photo
    // has four.
    QStringList labels;
    for (const DetailsRow& r : folder.rows)
        labels << r.label;
    EXPECT_EQ(labels, (QStringList { QStringLiteral("Tipo"), QStringLiteral("Modificado"), QStringLiteral("Local") }));
}

TEST(DescribeDetails, ALinkShowsItsTargetAndABrokenOneSaysSo)
{
    // The size of 9 is set on every link, so its absence from the folder's rows is the
    // description's choice.
    const auto link = [](const QString& name, bool isDir, bool broken) {
        FileEntry e = entry(name, isDir, 9);
        e.isLink = true;
        e.linkTarget = QStringLiteral("/srv/projetos");
        e.broken = broken;
        return e;
    };
    const DetailsView folder = describeDetails(link(QStringLiteral("obra"), true, false), {}, 3);
    // Destino comes straight after the type, before the rows an ordinary folder has.
    EXPECT_EQ(folder.rows,
        (QList<DetailsRow> { { QStringLiteral("Tipo"), QStringLiteral("Pasta (link)") },
            { QStringLiteral("Destino"), QStringLiteral("/srv/projetos") },
            { QStringLiteral("Modificado"), QStringLiteral("05/03/2024 09:07") },
            { QStringLiteral("Local"), QStringLiteral("/f/obra") } }));

    // A broken link is described, never previewed or zoomed.
    for (const char* name : { "velho.md", "velho.png", "velho" }) {
        // The extension must not decide: an intact .md is previewed as text and an intact .png
        // gets the image picture, but with a missing target both fall back to the summary and
        // thumbnail of the name without an extension.
        const DetailsView broken = describeDetails(link(QString::fromUtf8(name), false, true), {}, 3);
        EXPECT_EQ(broken.mode, DetailsView::Mode::summary) << name;
        EXPECT_EQ(broken.picture, DetailsView::Picture::thumbnail) << name;
        // Guards the two indexed reads below, which need both rows to exist.
        ASSERT_GE(broken.rows.size(), 2) << name;
        EXPECT_EQ(broken.rows.at(0), (DetailsRow { QStringLiteral("Tipo"), QStringLiteral("Link quebrado") })) << name;
        EXPECT_EQ(broken.rows.at(1), (DetailsRow { QStringLiteral("Destino"), QStringLiteral("/srv/projetos (não existe)") }))
            << name;
    }

    // An intact link to a file keeps its preview, so the footer carries both the link mark and the
    // target.
    const DetailsView text = describeDetails(link(QStringLiteral("leia.md"), false, false), {}, 3);
    EXPECT_EQ(text.mode, DetailsView::Mode::preview);
    EXPECT_EQ(text.footer, QStringLiteral("Arquivo MD (link) · 9 B · 05/03/2024 09:07 · Destino: /srv/projetos"));
}

// The upper bound is the window's width less 640, itself held between 260 and 1400. For 3000 that
// gives 2360, cut to 1400; for 800 it gives 160, raised to 260.
TEST(DetailsWidth, KeptBetween220AndTheWindowBound)
{
    EXPECT_EQ(clampDetailsWidth(260, 1280), 260);
    EXPECT_EQ(clampDetailsWidth(100, 1280), 220);
    EXPECT_EQ(clampDetailsWidth(900, 1280), 640); // 1280 − 640
    EXPECT_EQ(clampDetailsWidth(900, 800), 260); // the bound never drops below 260
    EXPECT_EQ(clampDetailsWidth(3000, 3000), 1400);
    // The panel sits on the right, so the drag distance is subtracted: 260 − (−40) = 300. The next
    // one, 260 − 100 = 160, is raised to the minimum of 220.
    EXPECT_EQ(dragDetailsWidth(260, -40, 1280), 300); // dragging left widens
    EXPECT_EQ(dragDetailsWidth(260, 100, 1280), 220);
}
