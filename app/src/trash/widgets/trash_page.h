#pragma once
// The Lixeira screen: what is in the user's Trash, with its original folder and date of
// deletion; "Restaurar" puts the chosen items back, "Excluir permanentemente" and "Esvaziar
// lixeira" ask first. It draws TrashPageState.

#include "platform/system_trash.h"

#include <QList>
#include <QWidget>

class QLabel;
class QTreeView;

namespace pellara {

class PageButton;
class PageFrame;
class TrashModel;
class TrashPageState;

class TrashPage : public QWidget {
    Q_OBJECT
public:
    explicit TrashPage(TrashPageState& state, QWidget* parent = nullptr);

    // "pending", "empty", "message" or "list".
    QString shownState() const;
    QString message() const;
    QTreeView* view() const { return _view; }
    TrashModel* model() const { return _model; }
    QLabel* problems() const { return _problems; }
    PageButton* restoreButton() const { return _restore; }
    PageButton* eraseButton() const { return _erase; }
    PageButton* emptyButton() const { return _empty; }
    QList<TrashedItem> chosen() const;

    void _restoreChosen();
    void _confirmErase();
    void _confirmEmpty();

private:
    void _render();
    void _updateButtons();

    TrashPageState& _state;
    PageFrame* _frame;
    QTreeView* _view;
    TrashModel* _model;
    QLabel* _problems;
    PageButton* _restore;
    PageButton* _erase;
    PageButton* _empty;
};

} // namespace pellara
