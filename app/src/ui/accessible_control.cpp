/*
 * Keeps a table from widget to AccessibleControl and answers Qt's accessibility requests from it.
 * setAccessibleControl fills the table and, on its first call, installs a factory. When Qt later
 * wants an interface for a listed widget, the factory wraps it in a ControlAccessible, which looks
 * the entry up again at each request. An entry leaves the table when its widget is destroyed.
 */
#include "ui/accessible_control.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace pellara {

namespace {

QHash<const QObject*, AccessibleControl>& controls()
{
    static QHash<const QObject*, AccessibleControl> table;
    return table;
}

// QAccessibleWidget is already an action interface: its press action becomes the control's.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const AccessibleControl* c = control();
        if (!c)
            return s;
        // The callbacks run at each query, so the state is current; an empty one leaves its
        // able/on pair of flags as the base class set it.
        if (c->selected) {
            s.selectable = true;
            s.selected = c->selected();
        }
        if (c->checked) {
            s.checkable = true;
            s.checked = c->checked();
        }
        s.focusable = s.focusable || bool(c->press);
        return s;
    }

    QStringList actionNames() const override
    {
        const AccessibleControl* c = control();
        return c && c->press ? QStringList { pressAction() } : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (const AccessibleControl* c = control(); c && c->press && name == pressAction())
            c->press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    const AccessibleControl* control() const
    {
        // Looked up each time because a later insert can move entries in the hash, which would
        // leave a kept pointer dangling.
        const auto it = controls().constFind(object());
        return it == controls().cend() ? nullptr : &*it;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // Null tells Qt to go on to its other factories and its own interfaces.
    if (!object || !object->isWidgetType())
        return nullptr;
    const auto it = controls().constFind(object);
    if (it == controls().cend())
        return nullptr;
    return new ControlAccessible(static_cast<QWidget*>(object), it->role);
}

} // namespace

void setAccessibleControl(QWidget* widget, AccessibleControl control)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    controls().insert(widget, std::move(control));
    // The pointer is only a key here, as the QWidget part is already gone when destroyed() is
    // emitted. Without the removal, a new widget at the same address would inherit the entry.
    QObject::connect(widget, &QObject::destroyed, [widget] { controls().remove(widget); });
}

} // namespace pellara
