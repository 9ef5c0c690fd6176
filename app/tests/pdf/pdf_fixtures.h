#pragma once
// PDFs and images made by the tests themselves.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pellara::test {

// A PDF of `pages` A4 pages, each with a heading "Página n" and a few shapes.
inline void writePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            writer.newPage();
        QFont f;
        f.setPixelSize(28);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(40, 40, 500, 60), Qt::AlignLeft, QStringLiteral("Página %1").arg(i));
        p.fillRect(QRect(40, 120, 500, 12), QColor::fromHsv((i * 40) % 360, 160, 220));
        for (int line = 0; line < 20; ++line)
            p.fillRect(QRect(40, 160 + line * 24, 400 + (line * 37) % 100, 8), QColor(180, 180, 180));
    }
}

// A PNG of `size` made of colour bands.
inline QImage bandsImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    for (int x = 0; x < size.width(); x += std::max(1, size.width() / 8))
        p.fillRect(QRect(x, 0, std::max(1, size.width() / 8), size.height()),
            QColor::fromHsv((x * 360 / size.width()) % 360, 180, 230));
    p.setPen(QPen(Qt::white, std::max(2, size.width() / 100)));
    p.drawEllipse(
        QRect(QPoint(0, 0), size).adjusted(size.width() / 5, size.height() / 5, -size.width() / 5, -size.height() / 5));
    return image;
}

// A PDF written object by object: objects[i] is the body of object i + 1, object 1 the catalog.
inline QByteArray rawPdf(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    const QByteArray size = QByteArray::number(objects.size() + 1);
    out += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// fan^levels pages (levels >= 1) of `box` points drawn by `content`, in a page tree whose every
// level is one node listed `fan` times by its parent, down to one shared page: 100,000 pages
// in 1 KB.
inline QByteArray sharedPagesPdf(int levels, int fan, QSizeF box, const QByteArray& content, int rotate = 0)
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>" };
    qint64 count = 1;
    for (int l = 0; l < levels; ++l)
        count *= fan;
    for (int l = 0; l < levels; ++l) {
        QByteArray kids;
        for (int k = 0; k < fan; ++k)
            kids += QByteArray::number(3 + l) + " 0 R ";
        const QByteArray parent = l == 0 ? QByteArray() : " /Parent " + QByteArray::number(1 + l) + " 0 R";
        objects.append(
            "<< /Type /Pages" + parent + " /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
        count /= fan;
    }
    const int page = 2 + levels;
    objects.append("<< /Type /Page /Parent " + QByteArray::number(page - 1) + " 0 R /MediaBox [0 0 "
        + QByteArray::number(box.width()) + " " + QByteArray::number(box.height()) + "] /Rotate "
        + QByteArray::number(rotate) + " /Contents " + QByteArray::number(page + 1) + " 0 R /Resources << >> >>");
    objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    return rawPdf(objects);
}

// Blank pages of the given sizes in points.
inline QByteArray pagesPdf(const QList<QSizeF>& sizes)
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", {} };
    QByteArray kids;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(sizes[i].width()) + " "
            + QByteArray::number(sizes[i].height()) + "] /Resources << >> >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size()) + " >>";
    return rawPdf(objects);
}

// One page of 200 × 200 points whose only mark is a square annotation drawn by its appearance
// stream in annotationColour: the page is blank wherever annotations are not drawn.
constexpr QRgb annotationColour = 0xffff0000;
inline QByteArray annotatedPdf()
{
    const QByteArray appearance = "1 0 0 rg 20 20 160 160 re f";
    return rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [20 20 180 180] /F 4 /C [1 0 0] /AP << /N 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [20 20 180 180] /Resources << >> /Length "
            + QByteArray::number(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream" });
}

// One page of 200 × 200 points whose only marks are two filled-in text fields, both "APROVADO",
// and a square annotation: the upper field's widget has an appearance filling it with
// formColour, the lower one has none, only its default appearance (black Helvetica), so a
// viewer must make it; the square in the top right corner has no appearance stream either and is
// drawn by the renderer in annotationColour. The page is blank wherever form fields are not drawn.
constexpr QRgb formColour = 0xff0000ffu;
constexpr QRectF formDrawnField { 0.1, 0.1, 0.8, 0.35 }; // the upper field, in shares of the page
constexpr QRectF formTextField { 0.1, 0.55, 0.8, 0.35 }; // the lower one
constexpr QPointF formSquare { 0.95, 0.05 }; // inside the square
inline QByteArray filledFormPdf()
{
    const QByteArray appearance = "0 0 1 rg 0 0 160 70 re f";
    return rawPdf({ "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /DR << /Font << /Helv 7 0 R "
                    ">> >> /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Annots [4 0 R 6 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (estado) /V (APROVADO) /Rect [20 110 180 180] /F 4 /P 3 0 R "
        "/AP << /N 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 160 70] /Resources << >> /Length "
            + QByteArray::number(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (parecer) /V (APROVADO) /DA (/Helv 20 Tf 0 g) "
        "/Rect [20 20 180 90] /F 4 /P 3 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Square /Rect [182 182 198 198] /F 4 /C [1 0 0] /IC [1 0 0] >>" });
}

// How many pixels of `image` are dark (text drawn in black on white).
inline int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    return dark;
}

// The part of `image` (a whole page) that a rectangle in shares of the page covers.
inline QImage pagePart(const QImage& image, const QRectF& share)
{
    return image.copy(QRectF(share.x() * image.width(), share.y() * image.height(), share.width() * image.width(),
        share.height() * image.height())
                          .toRect());
}

} // namespace pellara::test
