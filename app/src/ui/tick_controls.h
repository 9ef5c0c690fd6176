#pragma once
// Ticks and switches: the tick box painted in list rows, a check box drawn with it, and an
// on/off switch.

#include <QAbstractButton>
#include <QCheckBox>

class QPainter;
class QRectF;

namespace pellara {

// The tick box of list rows: unticked outline, ticked or partly ticked filled.
void paintTick(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled);

// A check box drawn with paintTick (tri-state where asked).
class TickBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TickBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
};

// An on/off switch drawn at `scale` of its full size (36 × 20).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr, qreal scale = 1.0);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _scale;
};

} // namespace pellara
