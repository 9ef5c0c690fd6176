#pragma once
// The files pane's item views, which turn clicks into calls on the pane's state (the keys go
// to the pane): rows for the tree and list modes and the columns view's last column, and the
// icon grid. Beside them the face of a folder with no entries and the keyboard navigator's
// hold on a view's scroll bar.

#include "files/files_pane_state.h"
#include "files/keyboard_nav.h"

#include <QListView>
#include <functional>

class QLabel;

namespace pellara::detail {

// Rows of the tree and list modes (and of the columns view's last column).
class FileListView : public QListView {
public:
    FileListView(FilesPaneState& state, bool columnsStyle, QWidget* parent);
    void setColumnsStyle(bool columnsStyle) { _columnsStyle = columnsStyle; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void keyPressEvent(QKeyEvent* event) override;

private:
    FilesPaneState& _state;
    bool _columnsStyle;
};

class FileGridView : public QListView {
public:
    FileGridView(FilesPaneState& state, QWidget* parent);

    // Columns and cell width for the available width; handed to the keyboard navigator.
    void layoutGrid();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void keyPressEvent(QKeyEvent* event) override;

private:
    FilesPaneState& _state;
};

// The pane with no entries: "Pasta vazia" (or what the search found: nothing). A right-click
// opens the background menu, as on a view's empty area.
class EmptyFolder : public QWidget {
public:
    EmptyFolder(std::function<void(QPoint)> menu, QWidget* parent);
    void setText(const QString& text);
    QString text() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<void(QPoint)> _menu;
    QLabel* _text;
};

// A vertical scroll bar in points, offset by a top padding the view keeps outside its viewport.
class BarScroll : public ScrollController {
public:
    BarScroll(QAbstractScrollArea* area, int padding);
    bool onScreen() const override;
    int offset() const override;
    int viewportHeight() const override;
    int maxOffset() const override;
    void jumpTo(int offset) override;

private:
    QAbstractScrollArea* _area;
    int _padding;
};

} // namespace pellara::detail
