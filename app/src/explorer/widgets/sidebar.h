#pragma once
// The sidebar: the brand header and the section rows, headings drawn as titles.

#include "explorer/explorer_page_state.h"

#include <QWidget>
#include <functional>

namespace pellara {

class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(QList<SidebarEntry> rows, std::function<void(int)> onRow, QWidget* parent = nullptr);
    void setSelected(int row);
    int selected() const { return _selected; }
    // The row's rectangle in this widget's coordinates.
    QRect rowRect(int row) const;
    const QList<SidebarEntry>& rows() const { return _rows; }
    // The row the keyboard is on (drawn with a focus ring while the sidebar has focus).
    int focusRow() const { return _focusRow; }
    // Does what a click on the row does (headings do nothing).
    void activate(int row);

    static constexpr int minimumWidth = 210;
    static constexpr int maximumWidth = 400;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    int _rowAt(QPoint point) const;
    void _moveFocus(int step);

    QList<SidebarEntry> _rows;
    std::function<void(int)> _onRow;
    int _selected = 1;
    int _hover = -1;
    int _focusRow = 1;
};

} // namespace pellara
