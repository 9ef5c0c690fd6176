#pragma once
// The simulators screen: the installed simulator runtimes with their size, state and last
// use, each deletable after confirmation when the tool allows it. It draws SimulatorsState.

#include <QList>
#include <QWidget>

namespace pellara {

class IconButton;
class InfoRow;
class PageFrame;
class SimulatorsState;
struct SimRuntime;

class SimulatorsPage : public QWidget {
    Q_OBJECT
public:
    SimulatorsPage(SimulatorsState& state, QWidget* parent = nullptr);

    // "pending", "message", "empty" or "list".
    QString shownState() const;
    QString message() const;
    QList<InfoRow*> rows() const;
    QList<IconButton*> deleteButtons() const;

    void _confirmDelete(const SimRuntime& runtime);

private:
    void _render();

    SimulatorsState& _state;
    PageFrame* _frame;
};

} // namespace pellara
