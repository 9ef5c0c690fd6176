#pragma once
// The frame of a view that browses one folder at a time (a server's files, the space
// browser): a header with back, up, the folder's title cut to fit and refresh, to which the
// view adds its own buttons; an optional progress row under it; and a body that shows an
// error, a loading line, "Pasta vazia" or the view's list. Backspace and Alt+Up go up.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QListView;
class QStackedWidget;
class QVBoxLayout;

namespace pellara {

class PillButton;

class FolderBrowserFrame : public QWidget {
    Q_OBJECT
public:
    // The side margin of the rows, which the header and progress rows line up with.
    static constexpr int rowSide = 20;

    QListView* list() const { return _list; }
    PillButton* upButton() const { return _up; }
    // The whole title, before it is cut to the header's width.
    QString titleText() const { return _fullTitle; }
    // "error", "loading", "empty" or "entries": what the body shows.
    QString shownState() const;

protected:
    // `backTip` and `refreshTip` name the back and refresh buttons.
    FolderBrowserFrame(const QString& backTip, const QString& refreshTip, QWidget* parent);

    virtual void backRequested() = 0;
    virtual void upRequested() = 0;
    virtual void refreshRequested() = 0;

    // The header's row, for the view's own buttons after refresh.
    QHBoxLayout* header() const { return _header; }
    // Puts `row` between the header and the body.
    void addProgressRow(QWidget* row);
    // The body's list (the view sets its model and delegate): uniform rows, no frame, hover
    // tracked, no horizontal scroll bar, the page's surface behind it.
    void setList(QListView* list);
    void setTitle(const QString& title);

    void showError(const QString& text);
    void showLoading();
    void showEmpty();
    void showList();

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _elideTitle();

    QVBoxLayout* _layout;
    QHBoxLayout* _header;
    PillButton* _up;
    QLabel* _title;
    QString _fullTitle;
    QStackedWidget* _body;
    QLabel* _error;
    QWidget* _loading = nullptr;
    QWidget* _empty;
    QListView* _list = nullptr;
};

} // namespace pellara
