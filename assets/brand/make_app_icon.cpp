// Draws assets/brand/app_icon.png: a folder on a rounded tile in the brand colour, with a
// lens over it. Build: g++ -std=c++20 -fPIC make_app_icon.cpp $(pkg-config --cflags --libs Qt6Gui)
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int s = 512;
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Tile.
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(0xD9, 0xA4, 0x62));
    tile.setColorAt(1, QColor(0xA8, 0x72, 0x35));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(24, 24, s - 48, s - 48), 112, 112);

    // Folder back with its tab.
    QPainterPath back;
    back.moveTo(104, 168);
    back.arcTo(QRectF(104, 136, 64, 64), 180, -90);
    back.lineTo(212, 136);
    back.lineTo(244, 168);
    back.lineTo(376, 168);
    back.arcTo(QRectF(376, 168, 32, 32), 90, -90);
    back.lineTo(408, 360);
    back.lineTo(104, 360);
    back.closeSubpath();
    p.setBrush(QColor(0xFF, 0xF1, 0xDE));
    p.drawPath(back);

    // Folder front.
    QLinearGradient front(0, 200, 0, 392);
    front.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    front.setColorAt(1, QColor(0xFF, 0xE6, 0xC4));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(104, 204, 304, 188), 24, 24);

    // Lens: ring and handle in the deep brand tone.
    const QColor deep(0x6B, 0x42, 0x14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(deep, 22, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(268, 290), 52, 52);
    p.drawLine(QPointF(306, 328), QPointF(350, 372));
    p.end();
    image.save(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app_icon.png"));
    return 0;
}
