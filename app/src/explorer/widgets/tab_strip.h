#pragma once
// The row of tabs above the toolbar, with the new-tab button and the search box at its end.

#include <QStringList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace pellara {

class SearchBox;
class ToolButton;
class ArrowGroup;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> select;
        std::function<void(int)> close;
        std::function<void()> newTab;
    };

    TabStrip(Actions actions, SearchBox* search, QWidget* parent = nullptr);
    void setTabs(const QStringList& titles, int current);
    int count() const { return int(_titles.size()); }
    // The tab widgets, for tests and accessibility.
    QList<QWidget*> tabWidgets() const { return _tabs; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Actions _actions;
    QStringList _titles;
    int _current = -1;
    QScrollArea* _scroll;
    QWidget* _strip;
    QHBoxLayout* _row;
    QList<QWidget*> _tabs;
    ArrowGroup* _arrows;
    ToolButton* _scrollLeft;
    ToolButton* _scrollRight;

    void _showCurrent(); // scrolls the current tab into view
    void _scrollBy(int dx);
    void _updateArrows();
};

} // namespace pellara
