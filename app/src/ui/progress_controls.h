#pragma once
// Progress shown on the pages: a spinning indicator and a usage bar that fills to a ratio or
// sweeps while indefinite.

#include <QTimer>
#include <QWidget>

namespace pellara {

// A spinning arc, turning while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int size = 28);
    QSize sizeHint() const override { return { _size, _size }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int _size;
    int _angle = 0;
    QTimer _timer;
};

// A thin bar filled to a ratio, or sweeping while indefinite.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    explicit UsageBar(QWidget* parent = nullptr, int height = 6);
    void setRatio(double ratio);
    void setIndefinite(bool on);
    double ratio() const { return _ratio; }
    QSize sizeHint() const override { return { 160, _height }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _height;
    double _ratio = 0;
    bool _indefinite = false;
    int _phase = 0;
    QTimer _timer;
};

} // namespace pellara
