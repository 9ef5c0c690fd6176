/*
 * Switches a page's body between loading, empty, message and content widgets kept in one stack.
 * The stack owns the faces, and a member pointer for each built-in one stays null until it is
 * built; comparing these pointers with the current widget tells which face is up. A page normally
 * passes its load state to showLoad and, when that returns true, fills and shows the content or
 * the empty face. setEmpty has to come before showEmpty.
 */
#include "ui/page_frame.h"

#include "ui/material_icon.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara {

PageFrame::PageFrame(QWidget* parent, QWidget* loadingHint)
    : QStackedWidget(parent)
    , _loadingHint(loadingHint)
{
    // The hint belongs to the loading face from the start, so showing it never makes it a
    // window of its own.
    if (_loadingHint) {
        _loading = loadingPane(this, _loadingHint);
        addWidget(_loading);
    }
}

// Replaces the whole empty face and both pointers to it. It does not switch to the new face, so
// when the old one was on screen showEmpty must be called again.
void PageFrame::setEmpty(const QString& text, const QString& icon, const QString& hint)
{
    discardLater(_empty);
    if (icon.isEmpty() && hint.isEmpty()) {
        _emptyText = new CenteredMessage(text, this);
        _empty = _emptyText;
        addWidget(_empty);
        return;
    }
    _empty = new QWidget(this);
    auto* column = new QVBoxLayout(_empty);
    column->addStretch(1);
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(_empty);
        picture->setAlignment(Qt::AlignCenter);
        auto paint = [picture, icon] {
            picture->setPixmap(
                materialPixmap(icon, Theme::instance().scheme().outline, 48, picture->devicePixelRatioF()));
        };
        // The label is the connection's context, so the repainting stops when a later setEmpty
        // deletes this face; otherwise the lambda would write to a dead label.
        connect(&Theme::instance(), &Theme::changed, picture, paint);
        paint();
        column->addWidget(picture);
    }
    _emptyText = new CenteredMessage(text, _empty);
    // Overrides the message's own 24px margin, since here the column spaces the heading from the
    // icon and hint.
    _emptyText->setMargin(8);
    QFont emphasis = _emptyText->font();
    emphasis.setPixelSize(15);
    emphasis.setWeight(QFont::Medium);
    _emptyText->setFont(emphasis);
    column->addWidget(_emptyText);
    if (!hint.isEmpty()) {
        auto* below = mutedLabel(hint, _empty);
        below->setAlignment(Qt::AlignCenter);
        below->setWordWrap(true);
        column->addWidget(below);
    }
    column->addStretch(1);
    column->setContentsMargins(48, 0, 48, 0);
    addWidget(_empty);
}

void PageFrame::showLoading()
{
    if (!_loading) {
        _loading = loadingPane(this);
        addWidget(_loading);
    }
    setCurrentWidget(_loading);
}

// Without an earlier setEmpty, debug builds stop at the assertion and release builds keep the
// current face.
void PageFrame::showEmpty()
{
    Q_ASSERT(_empty);
    if (_empty)
        setCurrentWidget(_empty);
}

void PageFrame::showMessage(const QString& text)
{
    if (!_message) {
        _message = new CenteredMessage(QString(), this);
        addWidget(_message);
    }
    _message->setText(text);
    setCurrentWidget(_message);
}

// Callers can return early on false, because the face for that state is already up. On true
// nothing has been switched yet.
bool PageFrame::showLoad(LoadState state, const QString& failure)
{
    switch (state) {
    case LoadState::pending:
        showLoading();
        return false;
    case LoadState::failed:
        showMessage(failure);
        return false;
    case LoadState::ready:
        break;
    }
    return true;
}

// Builds the area on first use, so even asking for it adds a page to the stack.
QScrollArea* PageFrame::scrollArea()
{
    if (!_scroll) {
        _scroll = pageScrollArea(this);
        addWidget(_scroll);
    }
    return _scroll;
}

QWidget* PageFrame::scrolled() const
{
    return _scroll ? _scroll->widget() : nullptr;
}

// Takes the old content out first because QScrollArea::setWidget deletes what it holds at once,
// which would destroy a control still running its own signal. `content` must be a different widget
// from the one held, as that one is now due for deletion.
void PageFrame::setScrolled(QWidget* content)
{
    QScrollArea* area = scrollArea();
    discardLater(area->takeWidget());
    area->setWidget(content);
}

void PageFrame::showContent(QWidget* own)
{
    QWidget* shown = own ? own : scrollArea();
    // A widget not yet in the stack is added once and then belongs to it; later calls just switch.
    if (indexOf(shown) < 0)
        addWidget(shown);
    setCurrentWidget(shown);
}

PageFrame::Face PageFrame::face() const
{
    QWidget* shown = currentWidget();
    // The null test matters for an empty stack: its null current widget would otherwise equal the
    // unbuilt loading face.
    if (shown && shown == _loading)
        return Face::loading;
    if (shown && shown == _empty)
        return Face::empty;
    if (shown && shown == _message)
        return Face::message;
    return Face::content;
}

QString PageFrame::faceName(const char* loading, const char* empty, const char* message, const char* content) const
{
    switch (face()) {
    case Face::loading:
        return QString::fromLatin1(loading);
    case Face::empty:
        return QString::fromLatin1(empty);
    case Face::message:
        return QString::fromLatin1(message);
    case Face::content:
        break;
    }
    return QString::fromLatin1(content);
}

// Gives the last message set, even while another face is shown.
QString PageFrame::message() const
{
    return _message ? _message->text() : QString();
}

QString PageFrame::emptyText() const
{
    return _emptyText ? _emptyText->text() : QString();
}

QString PageFrame::statement() const
{
    return face() == Face::empty ? emptyText() : message();
}

} // namespace pellara

#include "moc_page_frame.cpp"
