#pragma once
// The body of a section page, under the page's own rows (title, actions, chips): one of four
// faces. Loading: a spinner, with a hint under it if the page gives one. Empty: a statement,
// with an icon over it and a hint under it where given. Message: a text shown in place of the
// content (a failure, or why there is nothing to show). Content: a frameless scroll area with
// the page's list, or a widget of the page's own. Each face is built when first shown.

#include "core/load_state.h"

#include <QStackedWidget>

class QLabel;
class QScrollArea;

namespace pellara {

class PageFrame : public QStackedWidget {
    Q_OBJECT
public:
    enum class Face { loading, empty, message, content };

    // `loadingHint`, if given, sits under the spinner; the page shows and hides it.
    explicit PageFrame(QWidget* parent, QWidget* loadingHint = nullptr);

    // What the empty face says: with an icon (a Material icon name) or a hint, a heading
    // between them; without, a plain centred message.
    void setEmpty(const QString& text, const QString& icon = {}, const QString& hint = {});

    void showLoading();
    void showEmpty();
    void showMessage(const QString& text);
    // Shows the loading face while `state` is pending and `failure` as the message when it
    // failed; true when it is ready, for the page to show what it holds.
    bool showLoad(LoadState state, const QString& failure);
    // Puts `content` in the scroll area (what it held before is discarded); the face shown
    // stays as it is.
    void setScrolled(QWidget* content);
    // Shows the scroll area, or `own`: a widget of the page's own, added with addWidget or
    // joining the faces here.
    void showContent(QWidget* own = nullptr);

    Face face() const;
    // The face shown, named in the page's own words (what its tests read).
    QString faceName(const char* loading, const char* empty, const char* message, const char* content) const;
    QString message() const;
    QString emptyText() const;
    // The statement shown in place of a list: the empty face's heading, else the message.
    QString statement() const;
    QScrollArea* scrollArea();
    // What the scroll area holds, or null.
    QWidget* scrolled() const;

private:
    QWidget* _loadingHint;
    QWidget* _loading = nullptr;
    QWidget* _empty = nullptr;
    QLabel* _emptyText = nullptr;
    QLabel* _message = nullptr;
    QScrollArea* _scroll = nullptr;
};

} // namespace pellara
