#pragma once
// A terminal's tab in the dock's strip: its icon, a link when it follows the explorer, a dot
// while a program runs, the title and a close button. A click or Space selects it, a right
// click or F2 renames it, Delete closes it; its hint shows after a full second over it.

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

namespace pellara {

class CompactButton;

struct TabChipData {
    QString title;
    bool selected = false;
    bool paired = false;
    bool follows = false;
    bool running = false;
    std::function<void()> select;
    std::function<void()> rename;
    std::function<void()> close;
};

class TabChip : public QWidget {
public:
    TabChip(TabChipData data, QWidget* parent);

protected:
    int _lead() const { return 8 + 16 + 4 + (_data.follows ? 16 : 0) + (_data.running ? 10 : 0); }
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TabChipData _data;
    CompactButton* _close;
    QElapsedTimer _hovered;
};

} // namespace pellara
