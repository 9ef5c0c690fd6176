#pragma once
// PDFs and images made by the tests themselves.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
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

} // namespace pellara::test
