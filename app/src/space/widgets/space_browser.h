#pragma once
// The space browser: a folder's items by the space they take, largest first, filled in as du
// measures them; rows of folders open, "Pasta acima" goes up, and for this computer "Abrir
// no Explorer" shows the folder in the files section. It draws a SpaceBrowserState.

#include "space/space_browser_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QListView;
class QStackedWidget;

namespace pellara {

class PillButton;
class ThinProgress;

class SpaceBrowser : public QWidget {
    Q_OBJECT
public:
    SpaceBrowser(SpaceBrowserState& state, std::function<void()> back, std::function<void(const QString&)> navigate,
        QWidget* parent = nullptr);

    QListView* list() const { return _list; }
    PillButton* upButton() const { return _up; }
    PillButton* explorerButton() const { return _explorer; }
    QString titleText() const { return _fullTitle; }
    QString shownState() const; // "error", "empty" or "entries"
    bool measuringShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _render();

    QPointer<SpaceBrowserState> _state;
    std::function<void()> _back;
    std::function<void(const QString&)> _navigate;
    PillButton* _up;
    QLabel* _title;
    QString _fullTitle;
    PillButton* _explorer = nullptr;
    QWidget* _measuring;
    QStackedWidget* _body;
    QLabel* _error;
    QWidget* _empty;
    QListView* _list;
};

} // namespace pellara
