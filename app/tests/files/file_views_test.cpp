// The small rules of the file views: kinds, dates, kind icons, nesting, ancestors, and what
// a double click opens.
#include "files/file_views.h"

#include <gtest/gtest.h>

using namespace pellara;

namespace {
// The name is what follows the last slash, "/d/a.txt" giving "a.txt"; a path without a slash is
// its own name, because lastIndexOf returns -1 and the cut starts at 0. Link fields keep their
// defaults, so tests about links set them.
FileEntry file(const QString& path, bool dir = false)
{
    FileEntry e;
    e.path = path;
    e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    e.isDir = dir;
    return e;
}
// Keeps the order of the entries, so comparing the result checks order as well as content.
QStringList paths(const QList<FileEntry>& entries)
{
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.path;
    return out;
}
} // namespace

// The extension is what follows the last dot, in capitals: "a.tar.gz" counts as GZ. A dot that
// starts the name begins no extension, while one that ends it begins an empty one, which leaves
// "Arquivo " with its trailing space. Being a folder wins over any extension, as "x.pdf" shows.
TEST(FileViews, KindOfNames)
{
    const struct {
        const char* name;
        bool dir;
        const char* kind;
    } cases[] = {
        { "Makefile", false, "Arquivo" },
        { "foto.JPG", false, "Arquivo JPG" },
        { "a.tar.gz", false, "Arquivo GZ" },
        { ".bashrc", false, "Arquivo" },
        { "src", true, "Pasta" },
        { "x.pdf", true, "Pasta" },
        { "fim.", false, "Arquivo " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(file(QStringLiteral("/d/") + QString::fromUtf8(c.name), c.dir)), QString::fromUtf8(c.kind))
            << c.name;
}

// Broken is decided before the extension, so "velho" and "velho.txt" read the same. Otherwise a
// link has the kind of what it leads to plus a suffix, and the folder icon follows isDir alone.
TEST(FileViews, KindOfLinks)
{
    const struct {
        const char* name;
        bool dir;
        bool broken;
        const char* kind;
    } cases[] = {
        { "obra", true, false, "Pasta (link)" },
        { "notas.txt", false, false, "Arquivo TXT (link)" },
        { "velho", false, true, "Link quebrado" },
        { "velho.txt", false, true, "Link quebrado" },
    };
    for (const auto& c : cases) {
        FileEntry e = file(QStringLiteral("/d/") + QString::fromUtf8(c.name), c.dir);
        e.isLink = true;
        e.linkTarget = QStringLiteral("/alvo");
        e.broken = c.broken;
        EXPECT_EQ(kindOf(e), QString::fromUtf8(c.kind)) << c.name;
        EXPECT_EQ(iconFor(e) == FileIcon::folder, c.dir) << c.name;
    }
}

TEST(FileViews, FormatDatePadsAllButTheYear)
{
    EXPECT_EQ(formatDate(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), QStringLiteral("05/03/2024 09:07"));
    // The year 987 stays at three digits, where Qt's "yyyy" would write 0987.
    EXPECT_EQ(formatDate(QDateTime(QDate(987, 12, 31), QTime(23, 59))), QStringLiteral("31/12/987 23:59"));
    // Seconds since the epoch, shown in local time.
    const QDateTime fromEngine = QDateTime::fromSecsSinceEpoch(1700000000);
    // The expected text is computed in local time too, so the check holds in whatever time zone
    // the test runs. The year has four digits here, so "yyyy" agrees with the unpadded form.
    EXPECT_EQ(formatDate(fromEngine), fromEngine.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// The folder test comes first, so a folder named "fotos.png" is no image. Case is ignored and the
// last extension decides: "x.pdf.txt" is a document. "png" without a dot has no extension at all.
TEST(FileViews, IconForTestsInOrder)
{
    const struct {
        const char* name;
        bool dir;
        FileIcon icon;
    } cases[] = {
        { "fotos.png", true, FileIcon::folder },
        { "Livro.PDF", false, FileIcon::pdf },
        { "a.jpeg", false, FileIcon::image },
        { "b.HEIC", false, FileIcon::image },
        { "c.svg", false, FileIcon::image },
        { "d.7z", false, FileIcon::archive },
        { "e.tar", false, FileIcon::archive },
        { "f.iso", false, FileIcon::installer },
        { "g.app", false, FileIcon::installer },
        { "h.bmp", false, FileIcon::document },
        { "png", false, FileIcon::document },
        { "x.pdf.txt", false, FileIcon::document },
    };
    for (const auto& c : cases)
        EXPECT_EQ(iconFor(file(QStringLiteral("/d/") + QString::fromUtf8(c.name), c.dir)), c.icon) << c.name;
    EXPECT_TRUE(isPdf(file(QStringLiteral("/d/a.Pdf"))));
    EXPECT_FALSE(isPdf(file(QStringLiteral("/d/a.pdf"), true)));
}

// Nesting needs a chosen folder followed by a slash. "/a/srcx" merely begins with the same letters
// as "/a/src" and stays, while "/a/src/lib" goes along with its own content.
TEST(FileViews, WithoutNestedKeepsOnlyTheOutermost)
{
    const QList<FileEntry> chosen = { file("/a/src", true), file("/a/src/main.cpp"), file("/a/srcx"),
        file("/a/src/lib", true), file("/a/src/lib/x.h"), file("/b") };
    EXPECT_EQ(paths(withoutNested(chosen)), (QStringList { "/a/src", "/a/srcx", "/b" }));
    // A file is never a container, whatever its path.
    EXPECT_EQ(paths(withoutNested({ file("/a/f"), file("/a/f/g") })), (QStringList { "/a/f", "/a/f/g" }));
}

// Lists the folders from the root down to the parent, never the path itself, so a path equal to
// the root gives nothing. A path outside the root is counted from "/" instead: "/opt/x" under
// "/Users/demo" gives "/" and "/opt".
TEST(FileViews, AncestorsOf)
{
    const struct {
        const char* root;
        const char* path;
        QStringList expected;
    } cases[] = {
        { "/Users/demo", "/Users/demo", {} },
        { "/", "/", {} },
        { "/", "/a/b", { "/", "/a" } },
        { "/", "/a", { "/" } },
        { "/Users/demo", "/Users/demo/a/b", { "/Users/demo", "/Users/demo/a" } },
        { "/Users/demo", "/opt/x", { "/", "/opt" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ancestorsOf(QString::fromUtf8(c.root), QString::fromUtf8(c.path)), c.expected) << c.path;
}

// These groups are not those of the icons: a .bmp has the document icon but opens in the image
// viewer, and a .heic has the image icon but goes to Quick Look. A folder is opened whatever its
// name ends in.
TEST(FileViews, DoubleClickTargets)
{
    EXPECT_EQ(openTargetOf(file("/d/scan.PNG")), OpenTarget::imageViewer);
    EXPECT_EQ(openTargetOf(file("/d/a.bmp")), OpenTarget::imageViewer);
    EXPECT_EQ(openTargetOf(file("/d/scan.HEIC")), OpenTarget::quickLook);
    EXPECT_EQ(openTargetOf(file("/d/scan.tif")), OpenTarget::quickLook);
    EXPECT_EQ(openTargetOf(file("/d/notas.txt")), OpenTarget::open);
    EXPECT_EQ(openTargetOf(file("/d/fotos.png", true)), OpenTarget::open);
}

// Gives the parent folder relative to the root, empty for an entry directly in it. A slash at the
// end of the root changes nothing. "/home/ana/Doc" is a prefix of "/home/ana/Documentos" in
// letters but not a folder above it, so the parent comes back in full.
TEST(FileViews, FolderWithinTheSearchedRoot)
{
    const std::tuple<QString, QString, QString> cases[] = {
        { "/home/ana/Documentos", "/home/ana/Documentos/pagar.txt", "" },
        { "/home/ana/Documentos", "/home/ana/Documentos/Projetos/pagar.txt", "Projetos" },
        { "/home/ana/Documentos", "/home/ana/Documentos/Projetos/2026/pagar", "Projetos/2026" },
        { "/home/ana/Documentos/", "/home/ana/Documentos/Projetos/pagar", "Projetos" },
        { "/", "/etc/pagar.conf", "etc" },
        { "/", "/pagar", "" },
        { "/home/ana/Doc", "/home/ana/Documentos/pagar", "/home/ana/Documentos" },
    };
    for (const auto& [root, path, folder] : cases)
        EXPECT_EQ(folderWithin(root, path), folder) << path.toStdString();
}
