#pragma once
// The environment screen: the "Variáveis" tab (one EnvRow per exported variable of the zsh
// start-up files) and the "PATH" tab (PathView), with a refresh, "Nova variável" and the
// backup footnote. It draws EnvPageState and forwards intents.

#include <QList>
#include <QWidget>

class QLabel;

namespace pellara {

class Chip;
class EnvPageState;
class EnvRow;
class IconButton;
class PageButton;
class PageFrame;
class PathView;
struct EnvVar;

class EnvPage : public QWidget {
    Q_OBJECT
public:
    EnvPage(EnvPageState& state, QWidget* parent = nullptr);

    EnvPageState& state() { return _state; }
    QList<EnvRow*> rows() const;
    EnvRow* row(const QString& name) const;
    // "empty", "list" or "path".
    QString shownState() const;
    PathView* pathView() const { return _pathView; }
    Chip* variablesChip() const { return _variablesChip; }
    Chip* pathChip() const { return _pathChip; }
    PageButton* newButton() const { return _new; }
    QString footnote() const;

    void _new_();
    void _edit(const EnvVar& var);
    void _remove(const EnvVar& var);

private:
    void _renderTab();
    void _renderRows();
    void _showVariables();

    EnvPageState& _state;
    Chip* _variablesChip;
    Chip* _pathChip;
    IconButton* _refresh;
    PageButton* _new;
    PageFrame* _frame;
    PathView* _pathView = nullptr;
    QLabel* _footnote;
};

} // namespace pellara
