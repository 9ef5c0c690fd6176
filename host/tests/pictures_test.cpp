// Thumbnails through the freedesktop cache: sizes, the current/stale rule, kinds and
// unreadable files.
#include "../../app/tests/pdf/pdf_fixtures.h"
#include "core/path_bytes.h"
#include "host_test_support.h"
#include "services/thumbnails.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <utime.h>

using pellara::test::writeFile;

namespace {

// Naming the format means that empty or non-PNG bytes give a null image, which the callers can
// test for.
QImage decode(const QByteArray& png)
{
    return QImage::fromData(png, "PNG");
}

// The suffix of the path picks the file format, so one helper writes both the photo and the icon
// files.
void savePicture(const QString& path, QSize size, QColor color = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path));
}

// Sets access and modification time to a whole second, so a test can age a file without waiting
// for the clock.
void setMtime(const QString& path, time_t seconds)
{
    const utimbuf times { seconds, seconds };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Permission bits only. The struct starts zeroed, so a failed stat gives 0 and cannot pass for
// 0600 or 0700.
int mode(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Each test has its own folder. Cache entries are named after the full path of the source, so a
// "foto.png" in one test does not meet the entry of another.
class HostThumbnails : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

} // namespace

// A name that is not UTF-8 (as App carries it) is the picture shown, never its look-alike
// named with a real U+FFFD.
TEST_F(HostThumbnails, ANameThatIsNotUtf8IsReadByItsOwnBytes)
{
    // The picture is encoded in memory first because its target name holds a lone 0xff byte, which
    // an ordinary QString path cannot spell; the bytes are then written with fopen.
    QImage red(QSize(30, 30), QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const QByteArray folder = pellara::encodePath(dir.path());
    // EF BF BD is U+FFFD in UTF-8, the character that a plain decode would put in place of the
    // 0xff byte. Both files therefore exist side by side under names that are easily confused.
    QFile odd(QString::fromUtf8(folder + "/foto-\xef\xbf\xbd.png"));
    savePicture(odd.fileName(), QSize(30, 30), Qt::blue); // the look-alike
    FILE* file = std::fopen(folder + "/foto-\xff.png", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, bytes.size(), file), size_t(bytes.size()));
    std::fclose(file);
    const QImage thumb = decode(host::thumbnailPng(pellara::decodePath(folder + "/foto-\xff.png")));
    ASSERT_FALSE(thumb.isNull());
    // The colour tells which file was opened: red for the odd name, blue for the look-alike.
    EXPECT_EQ(thumb.pixelColor(15, 15), QColor(Qt::red));
    // The cache names must differ as well, or one file would be answered with the thumbnail of the
    // other.
    EXPECT_NE(host::thumbnailCacheFile(pellara::decodePath(folder + "/foto-\xff.png")).toStdString(),
        host::thumbnailCacheFile(odd.fileName()).toStdString());
    std::remove(folder + "/foto-\xff.png");
}

TEST_F(HostThumbnails, ImagesShrinkToTheLargeSizeAndAreStoredWithTheirSource)
{
    const QString photo = dir.filePath("foto.png");
    savePicture(photo, QSize(1000, 500));
    const QImage thumb = decode(host::thumbnailPng(photo));
    // The longer side goes to 256 and the other follows: 1000 × 0.256 = 256 and 500 × 0.256 = 128.
    EXPECT_EQ(thumb.size(), QSize(256, 128));

    const QString cached = host::thumbnailCacheFile(photo);
    // The expected URI is built here independently: canonical path, percent-encoded. The cache
    // file is named after the MD5 of exactly this text, so a different encoding would give a name
    // that other programs do not find.
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(photo).canonicalFilePath()).toEncoded());
    EXPECT_EQ(
        QFileInfo(cached).fileName(), QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex() + ".png");
    EXPECT_EQ(QFileInfo(cached).absolutePath(), QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + "/thumbnails/large");
    const QMap<QString, QString> stored = host::pngTexts(cached);
    EXPECT_EQ(stored.value("Thumb::URI"), uri);
    // Times are stored as whole seconds in decimal text, so the comparison is between strings.
    EXPECT_EQ(stored.value("Thumb::MTime"), QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(stored.value("Thumb::Size"), QString::number(QFileInfo(photo).size()));
    // Thumbnails can reveal private pictures, so the file and its folder are open to their owner
    // alone.
    EXPECT_EQ(mode(cached), 0600);
    EXPECT_EQ(mode(QFileInfo(cached).absolutePath()), 0700);

    // Small pictures are not enlarged.
    savePicture(dir.filePath("icone.png"), QSize(40, 20));
    EXPECT_EQ(decode(host::thumbnailPng(dir.filePath("icone.png"))).size(), QSize(40, 20));
}

TEST_F(HostThumbnails, ACurrentCacheEntryIsUsedAndAStaleOneReplaced)
{
    const QString photo = dir.filePath("foto.png");
    savePicture(photo, QSize(600, 600));
    // A fixed time in the past, so the later change is certain to differ from it.
    setMtime(photo, 1700000000);
    ASSERT_FALSE(host::thumbnailPng(photo).isEmpty());
    const QString cached = host::thumbnailCacheFile(photo);

    // Put a marker picture with the same source record in its place: it must be answered as is.
    QImage marker(7, 7, QImage::Format_RGB32);
    // A 7 × 7 picture cannot come from rendering a 600 × 600 source, so its size alone shows
    // whether the cache answered.
    marker.fill(Qt::magenta);
    const QMap<QString, QString> original = host::pngTexts(cached);
    ASSERT_EQ(original.size(), 4); // URI, MTime, Size, Software
    // The marker needs the source record of the entry it replaces; without the matching texts it
    // would count as stale and be rendered over.
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        marker.setText(it.key(), it.value());
    ASSERT_TRUE(marker.save(cached, "PNG"));
    EXPECT_EQ(decode(host::thumbnailPng(photo)).size(), QSize(7, 7));

    // Touching the file makes the entry stale: a fresh one is rendered and stored.
    setMtime(photo, 1700000100);
    // The contents and size of the source are unchanged, so the modification time alone has to
    // invalidate the entry. A new render gives 256 × 256 instead of 7 × 7.
    EXPECT_EQ(decode(host::thumbnailPng(photo)).size(), QSize(256, 256));
    EXPECT_EQ(host::pngTexts(cached).value("Thumb::MTime"), QStringLiteral("1700000100"));
}

TEST_F(HostThumbnails, SvgAndPdfFirstPage)
{
    writeFile(dir.filePath("forma.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10' "
        "fill='#c08a4a'/></svg>");
    const QImage svg = decode(host::thumbnailPng(dir.filePath("forma.svg")));
    // Unlike a small bitmap, a vector drawing is enlarged: 20 × 10 times 12.8 is 256 × 128.
    EXPECT_EQ(svg.size(), QSize(256, 128));
    EXPECT_EQ(svg.pixelColor(128, 64).name(), QStringLiteral("#c08a4a"));

    {
        // The inner scope ends the painter and then the writer, in reverse order of declaration,
        // so the PDF is complete on disk before it is read.
        QPdfWriter writer(dir.filePath("doc.pdf"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
        // The second page has no black area, so rendering it by mistake would fail the check on
        // the top half.
        writer.newPage();
        painter.drawText(100, 100, "segunda");
    }
    const QImage page = decode(host::thumbnailPng(dir.filePath("doc.pdf")));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.height(), 256);
    // A4 is 210 × 297 mm: at a height of 256 the width is 256 × 210 / 297 = 181, with two pixels
    // allowed for rounding.
    EXPECT_NEAR(page.width(), 256 * 210 / 297, 2);
    // Sampling 20 pixels in from the edge stays clear of the page margin and of the boundary
    // between the halves.
    EXPECT_LT(qGray(page.pixel(page.width() / 2, 20)), 60); // the black top half
    EXPECT_GT(qGray(page.pixel(page.width() / 2, page.height() - 20)), 200); // the white bottom
}

TEST_F(HostThumbnails, APdfThumbnailDrawsTheAnnotations)
{
    writeFile(dir.filePath("anotado.pdf"), pellara::test::annotatedPdf());
    const QImage page = decode(host::thumbnailPng(dir.filePath("anotado.pdf")));
    ASSERT_EQ(page.size(), QSize(256, 256));
    EXPECT_EQ(page.pixel(128, 128), pellara::test::annotationColour);
    // Opaque white also shows that the page background is painted and not left transparent.
    EXPECT_EQ(page.pixel(5, 5), 0xffffffffu); // the page around it
}

TEST_F(HostThumbnails, APdfThumbnailDrawsTheFilledFormFields)
{
    writeFile(dir.filePath("formulario.pdf"), pellara::test::filledFormPdf());
    const QImage page = decode(host::thumbnailPng(dir.filePath("formulario.pdf")));
    ASSERT_EQ(page.size(), QSize(256, 256));
    const QImage drawn = pellara::test::pagePart(page, pellara::test::formDrawnField);
    EXPECT_EQ(drawn.pixel(drawn.rect().center()), pellara::test::formColour);
    // Glyph edges are smoothed and depend on the font, so the text field is checked by its count
    // of dark pixels and not by one exact colour.
    EXPECT_GT(pellara::test::darkPixels(pellara::test::pagePart(page, pellara::test::formTextField)), 50);
    // The point is multiplied by the thumbnail's side, so it is a fraction of the page and not a
    // pixel position.
    EXPECT_EQ(page.pixel((pellara::test::formSquare * 256).toPoint()), pellara::test::annotationColour);
    EXPECT_EQ(page.pixel(5, 128), 0xffffffffu); // beside the fields
}

TEST_F(HostThumbnails, UnreadableFilesGiveNoThumbnail)
{
    QByteArray truncatedPng;
    {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&truncatedPng);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Keeping the first third leaves a file that starts as a PNG but breaks off before its
        // end, so a partly decoded picture must not be accepted.
        truncatedPng.truncate(truncatedPng.size() / 3);
    }
    // Broken contents behind a picture or PDF suffix, an empty file and a plain text file: each
    // has to end in an empty answer.
    const QList<std::pair<QString, QByteArray>> files = {
        { "quebrada.jpg", QByteArray("\xff\xd8\xff\xe0 not really a jpeg") },
        { "cortada.png", truncatedPng },
        { "falsa.pdf", QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>\ntrailer\n%%EOF") },
        { "vazio.pdf", QByteArray() },
        { "texto.txt", QByteArray("só texto") },
    };
    for (const auto& [name, bytes] : files) {
        writeFile(dir.filePath(name), bytes);
        EXPECT_TRUE(host::thumbnailPng(dir.filePath(name)).isEmpty()) << name.toStdString();
        // The same question again, so that the answer after a first failure is covered too.
        EXPECT_TRUE(host::thumbnailPng(dir.filePath(name)).isEmpty()) << name.toStdString(); // the recorded failure
        // A failure must not leave a file where a valid thumbnail would be looked for.
        EXPECT_FALSE(QFileInfo::exists(host::thumbnailCacheFile(dir.filePath(name)))) << name.toStdString();
    }
    // A folder and an empty path are answered like unreadable files.
    EXPECT_TRUE(host::thumbnailPng(dir.path()).isEmpty());
    EXPECT_TRUE(host::thumbnailPng(QString()).isEmpty());
}

TEST_F(HostThumbnails, ReducedDecodeMatchesAFullDecodeAndScale)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is saved.
    QPainter(&image).fillRect(0, 0, 1000, 1500, Qt::black);
    ASSERT_TRUE(image.save(dir.filePath("foto.jpg"), "JPEG", 90));
    // The last argument alone differs between the two renders. Both must reach 2000 × 0.128 = 256
    // by 1500 × 0.128 = 192.
    const QImage reduced = host::renderThumbnail(dir.filePath("foto.jpg"), 256, true);
    const QImage full = host::renderThumbnail(dir.filePath("foto.jpg"), 256, false);
    EXPECT_EQ(reduced.size(), QSize(256, 192));
    EXPECT_EQ(full.size(), reduced.size());
    // The black half ends at column 128, so columns 60 and 200 lie well inside each half. The
    // limits leave room for JPEG loss.
    EXPECT_LT(qGray(reduced.pixel(60, 96)), 40);
    EXPECT_GT(qGray(reduced.pixel(200, 96)), 215);
}
