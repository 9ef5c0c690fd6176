#pragma once
// Keyboard focus for rows of controls and for whole pages.
//
// `ArrowGroup`: one Tab stop for a row of controls (a toolbar group, the tab strip, the
// crumbs). The control last focused is the stop; Left/Right (and Up/Down) move between the
// others; Enter activates an `QAbstractButton` member as a click does.
//
// `focusInVisualOrder`: Tab and Shift+Tab over a page in the order its layouts show it, not the
// order its widgets were made in (rebuilt controls would otherwise go last); a focusable
// container with focusable children stands for them.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pellara {

class ArrowGroup : public QObject {
    Q_OBJECT
public:
    explicit ArrowGroup(QObject* parent = nullptr);

    // Replaces the members; `stop` (or the first enabled one) is the Tab stop. A member that
    // had the focus hands it to the new stop.
    void setMembers(const QList<QWidget*>& members, QWidget* stop = nullptr);
    QWidget* stop() const { return _stop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _makeStop(QWidget* member);
    QList<QPointer<QWidget>> _members;
    QPointer<QWidget> _stop;
};

// Moves the focus to the next (or previous) stop under `root`, wrapping round; false when
// `root` has none.
bool focusInVisualOrder(QWidget* root, bool next);

// The stops under `root` in visual order (what Tab walks).
QList<QWidget*> visualFocusStops(QWidget* root);

} // namespace pellara
