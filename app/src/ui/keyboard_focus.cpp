/*
 * Moves keyboard focus in two independent ways. ArrowGroup filters its members' events: focus and
 * enabled changes decide which member is the Tab stop, and arrow keys move both the stop and the
 * focus. focusInVisualOrder gathers the stops under a root afresh at each call, following layouts
 * before creation order, and steps from the one that holds the focus. Nothing is cached between
 * calls, so rebuilt pages need no registration.
 */
#include "ui/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>

#include <algorithm>

namespace pellara {

namespace {

bool usable(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

ArrowGroup::ArrowGroup(QObject* parent)
    : QObject(parent)
{
}

void ArrowGroup::setMembers(const QList<QWidget*>& members, QWidget* stop)
{
    bool hadFocus = false;
    // The old members may have been destroyed since, hence the null test. Their focus is noted
    // before the list is replaced, and the filter is removed so that dropped widgets no longer
    // report here.
    for (const QPointer<QWidget>& m : std::as_const(_members))
        if (m) {
            hadFocus = hadFocus || m->hasFocus();
            m->removeEventFilter(this);
        }
    _members.clear();
    for (QWidget* m : members) {
        _members.append(m);
        m->installEventFilter(this);
    }
    // A disabled `stop` counts as none given. If no member is enabled the stop is null, and
    // _makeStop then takes Tab focus from the whole group.
    if (!stop || !stop->isEnabled()) {
        const auto it = std::find_if(members.begin(), members.end(), [](QWidget* m) { return m->isEnabled(); });
        stop = it == members.end() ? nullptr : *it;
    }
    _makeStop(stop);
    if (hadFocus && _stop)
        _stop->setFocus(Qt::TabFocusReason);
}

void ArrowGroup::_makeStop(QWidget* member)
{
    _stop = member;
    // Qt::NoFocus keeps Tab and clicks from focusing a member, but setFocus() still works on it,
    // which is how the arrow keys reach the others.
    for (const QPointer<QWidget>& m : std::as_const(_members))
        if (m)
            m->setFocusPolicy(m == member ? Qt::TabFocus : Qt::NoFocus);
}

bool ArrowGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* member = qobject_cast<QWidget*>(watched);
    // Focus given from elsewhere, such as by a setFocus() call, moves the stop along with it.
    if (event->type() == QEvent::FocusIn && member != _stop) {
        _makeStop(member);
    } else if (event->type() == QEvent::EnabledChange && member) {
        // A disabled stop hands its place on; a group without one takes the enabled member.
        if (member == _stop && !member->isEnabled()) {
            for (const QPointer<QWidget>& m : std::as_const(_members))
                if (m && m->isEnabled()) {
                    _makeStop(m);
                    break;
                }
        } else if (member->isEnabled() && (!_stop || !_stop->isEnabled())) {
            _makeStop(member);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad arrows carry KeypadModifier and are accepted; combinations with Shift, Ctrl or
        // Alt are left to the member.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        int step = 0;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
            step = -1;
        else if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
            step = 1;
        if (step) {
            const qsizetype at = _members.indexOf(member);
            // Skips destroyed, hidden and disabled members and doesn't wrap. With A, B (disabled)
            // and C, Right on A goes to C, and Right on C stays there; the key is consumed either
            // way.
            for (qsizetype i = at + step; at >= 0 && i >= 0 && i < _members.size(); i += step)
                if (usable(_members.at(i))) {
                    // Made the stop first, so the FocusIn that follows finds nothing to change.
                    _makeStop(_members.at(i));
                    _members.at(i)->setFocus(Qt::TabFocusReason);
                    break;
                }
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QAbstractButton*>(member)) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

static void fromLayout(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Nested layouts are walked in place, which keeps their widgets between their neighbours;
        // spacers are neither widget nor layout and drop out.
        if (QWidget* w = item->widget())
            out.append(w);
        else if (QLayout* inner = item->layout())
            fromLayout(inner, out);
    }
}

static void collect(QWidget* parent, QList<QWidget*>& stops)
{
    // Laid-out children in their layout's order (the order they are seen in), then the rest
    // in the order they were made.
    QList<QWidget*> children;
    if (parent->layout())
        fromLayout(parent->layout(), children);
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !children.contains(w))
            children.append(w);
    for (QWidget* w : std::as_const(children)) {
        if (w->isWindow() || !w->isVisible())
            continue;
        // If the count grows during the recursion, a descendant is a stop and `w` is left out, so
        // Tab doesn't halt on both container and content.
        const qsizetype before = stops.size();
        collect(w, stops);
        // A widget with a focus proxy is passed over, since the focus would land on the proxy.
        const bool stop = w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
        if (stop && stops.size() == before)
            stops.append(w);
    }
}

QList<QWidget*> visualFocusStops(QWidget* root)
{
    QList<QWidget*> stops;
    collect(root, stops);
    return stops;
}

bool focusInVisualOrder(QWidget* root, bool next)
{
    const QList<QWidget*> stops = visualFocusStops(root);
    if (stops.isEmpty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    // The focused widget may lie inside a stop, so its ancestors are tried up to `root`. Focus
    // outside `root` finds no stop and leaves -1.
    for (QWidget* w = focus; w && at < 0 && w != root; w = w->parentWidget())
        at = stops.indexOf(w);
    // Without a current stop, starts at the first or last. Adding the size keeps the index from
    // going negative: with 3 stops, back from 0 is (0 - 1 + 3) % 3 = 2, and forward from 2 is 6 %
    // 3 = 0.
    qsizetype to = at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : -1) + stops.size()) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace pellara

#include "moc_keyboard_focus.cpp"
