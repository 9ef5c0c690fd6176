#pragma once
// The brand marks: the application icon at a size, and the sidebar's header.

#include <QWidget>

namespace pellara {

// The application's own icon, from the resource ":/assets/brand/app_icon.png".
QPixmap brandPixmap(int size, qreal dpr = 1.0);

class BrandIcon : public QWidget {
    Q_OBJECT
public:
    explicit BrandIcon(int size, qreal opacity = 1.0, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { _size, _size }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _size;
    qreal _opacity;
};

// The icon at 40 points beside "Pellara" (bold) over "Explorer" (accent).
class BrandHeader : public QWidget {
    Q_OBJECT
public:
    explicit BrandHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 200, 64 }; }

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace pellara
