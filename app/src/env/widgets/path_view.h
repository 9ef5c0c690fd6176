#pragma once
// The PATH tab: a field to put a folder at the front of PATH, and the login PATH element by
// element with folders that no longer exist and repeats marked.

#include <QWidget>

class QLineEdit;

namespace pellara {

class EnvPageState;
class PageButton;
class PageFrame;

class PathView : public QWidget {
    Q_OBJECT
public:
    PathView(EnvPageState& state, QWidget* parent);

    QLineEdit* field() const { return _field; }
    PageButton* addButton() const { return _addButton; }
    // "pending", "failed" or "list".
    QString shownState() const;
    QString errorText() const;
    // Each row as "position folder [mark] [+]" where + stands for "Pôr em primeiro".
    QStringList rowTexts() const;
    QList<PageButton*> promoteButtons() const;

    void _add(const QString& text);

private:
    void _render();
    void _restyle();

    EnvPageState& _state;
    QLineEdit* _field;
    PageButton* _addButton;
    PageFrame* _frame;
};

} // namespace pellara
