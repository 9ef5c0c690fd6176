#pragma once
// The disk-cleanup screen: the main disks' space, one chip per cleanup target, the chosen
// target's items largest first with ticks, and the move of the ticked ones to the Trash.
// It draws CleanupState and forwards intents; the state outlives the page.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListView;
class QVBoxLayout;

namespace pellara {

class CleanupState;
class FlowLayout;
class PageButton;
class PageFrame;

class CleanupPage : public QWidget {
    Q_OBJECT
public:
    CleanupPage(CleanupState& state, QWidget* parent = nullptr);

    CleanupState& state() { return _state; }
    QListView* list() const { return _list; }
    QCheckBox* selectAll() const { return _selectAll; }
    PageButton* trashButton() const { return _trashButton; }
    // "empty", "pending", "failed" or "result": what fills the area under the chips.
    QString shownState() const;
    // The text shown in place of the disks, or the disks' rows as "name|free text".
    QStringList diskTexts() const;
    QList<QWidget*> chips() const;
    // The chosen target's folder line under the chips, empty while none is chosen.
    QString folderLine() const;

    // Asks for confirmation, then hands the ticked items to the state.
    void _trash();

private:
    void _renderDisks();
    void _renderTargets();
    void _renderScan();

    CleanupState& _state;
    QVBoxLayout* _disks;
    QWidget* _disksBox;
    FlowLayout* _chips;
    QWidget* _chipsBox;
    QLabel* _folder;
    PageFrame* _content;
    QWidget* _resultPage;
    QCheckBox* _selectAll;
    QLabel* _summary;
    QListView* _list;
    PageButton* _trashButton;
    QLabel* _progress;
};

} // namespace pellara
