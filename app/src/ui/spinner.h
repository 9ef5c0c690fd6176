#pragma once
// A small circular progress indicator (stroke 2) that turns while shown.

#include <QTimer>
#include <QWidget>

namespace pellara {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 20, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer _timer;
    int _angle = 0;
};

} // namespace pellara
