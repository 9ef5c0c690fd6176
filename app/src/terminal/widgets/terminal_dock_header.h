#pragma once
// The terminal dock's header: the strip of terminal tabs, then the dock's buttons (a new
// terminal, follow the explorer, the view modes, the pair's arrows, where the panel sits,
// terminals only, hide). It draws what it is given and hands every intent to its actions;
// the dock owns the terminals and the mode, and gives every action.

#include "terminal/terminal_layout.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace pellara {

struct TerminalTab;

// What the header shows; the tabs are read while it is drawn.
struct TerminalDockHeaderInputs {
    QList<TerminalTab*> tabs;
    TerminalTab* active = nullptr;
    int activeIndex = -1;
    TerminalTab* follower = nullptr;
    // The mode shown.
    TerminalDockViewMode mode = TerminalDockViewMode::single;
    // The panel is to the right of the explorer (else below it).
    bool onRight = false;
};

struct TerminalDockHeaderActions {
    std::function<void()> add;
    std::function<void(int id)> select;
    std::function<void(int id)> rename;
    std::function<void(int id)> close;
    std::function<void(int id)> toggleFollow;
    std::function<void(TerminalDockViewMode mode)> chooseMode;
    std::function<void(int pair)> showPair;
    std::function<void()> flip;
    std::function<void()> terminalsOnly;
    std::function<void()> hide;
};

class TerminalDockHeader : public QWidget {
    Q_OBJECT
public:
    TerminalDockHeader(TerminalDockHeaderActions actions, QWidget* parent);

    // Builds the tabs and buttons again for `inputs`.
    void render(const TerminalDockHeaderInputs& inputs);

private:
    TerminalDockHeaderActions _actions;
};

} // namespace pellara
