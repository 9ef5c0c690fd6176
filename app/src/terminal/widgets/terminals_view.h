#pragma once
// The terminals-only layout: a header with the count and "Novo terminal", and a grid of every
// terminal (or only the maximised one), each cell with its header and buttons.

#include "terminal/widgets/terminal_box.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;

namespace pellara {

class TerminalManager;
struct TerminalTab;

class TerminalsView : public QWidget {
    Q_OBJECT
public:
    TerminalsView(TerminalManager& manager, const QString& folder, QWidget* parent = nullptr);

    void setFolder(const QString& folder);
    std::optional<int> maximised() const { return _maximised; }
    void setMaximised(std::optional<int> id);
    QWidget* grid() const { return _grid; }
    QLabel* countLabel() const { return _count; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void _scheduleRender();
    void _render();
    QWidget* _cell(TerminalTab* tab, QWidget* parent);

    TerminalManager& _manager;
    QString _folder;
    std::optional<int> _maximised;
    QLabel* _count;
    QWidget* _grid = nullptr;
    TerminalBoxes _boxes;
    bool _renderScheduled = false;
    bool _ensured = false;
};

} // namespace pellara
