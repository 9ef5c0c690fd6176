#pragma once
// The frame around one terminal's view: rounded black frame, a border in the primary colour
// (stronger when highlighted or while files hover), and a drop target that types the dropped
// files' quoted paths into the terminal.

#include "terminal/terminal_session.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

namespace pellara {

class TerminalView;

struct TerminalBoxOptions {
    bool autofocus = false;
    bool highlighted = false;
    int margin = 0;
    std::function<void()> onPress; // every pointer press inside the box
};

class TerminalBox : public QWidget {
    Q_OBJECT
public:
    TerminalBox(TerminalSession* session, TerminalBoxOptions options, QWidget* parent = nullptr);

    TerminalSession* session() const { return _session; }
    TerminalView* view() const { return _view; }
    void setOptions(TerminalBoxOptions options);
    bool dragHovering() const { return _dragging; }
    // Paths as dropped; the ones that could not be typed are reported in the message bar.
    void dropPaths(const QStringList& paths);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _layout();
    void _setDragging(bool on);

    QPointer<TerminalSession> _session;
    TerminalBoxOptions _options;
    TerminalView* _view;
    QWidget* _overlay; // border and corners over the view, transparent for the pointer
    QWidget* _badge;
    bool _dragging = false;
};

// The boxes of a view that is rebuilt whole: each rebuild takes one box per terminal, the
// same box while the terminal keeps its session (its screen and scroll position survive),
// then lets go of those it did not take.
class TerminalBoxes {
public:
    void startRebuild() { _taken.clear(); }
    // The box of terminal `id` showing `session`, with `options`, placed in `parent`.
    TerminalBox* take(int id, TerminalSession* session, const TerminalBoxOptions& options, QWidget* parent);
    // Deletes the boxes not taken since startRebuild and shows the others.
    void dropUntaken();

private:
    QHash<int, QPointer<TerminalBox>> _boxes;
    QSet<int> _taken;
};

} // namespace pellara
