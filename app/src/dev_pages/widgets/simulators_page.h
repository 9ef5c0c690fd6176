#pragma once
// The simulators screen: the Android virtual devices with their system image, size and
// whether they run, each movable to the Trash after confirmation; the SDK's system images
// with their size; on macOS the simulator runtimes with their size, state and last use,
// deletable after confirmation when the tool allows it. It draws SimulatorsState.

#include <QList>
#include <QWidget>

namespace pellara {

class IconButton;
class InfoRow;
class PageFrame;
class SimulatorsState;
struct AndroidDevice;
struct SimRuntime;

class SimulatorsPage : public QWidget {
    Q_OBJECT
public:
    SimulatorsPage(SimulatorsState& state, QWidget* parent = nullptr);

    // "pending", "message", "empty" or "list".
    QString shownState() const;
    QString message() const;
    QList<InfoRow*> rows() const;
    // The runtimes' delete buttons, then the devices' Trash buttons.
    QList<IconButton*> deleteButtons() const;

    void _confirmDelete(const SimRuntime& runtime);
    void _confirmTrash(const AndroidDevice& device);

private:
    void _render();

    SimulatorsState& _state;
    PageFrame* _frame;
};

} // namespace pellara
