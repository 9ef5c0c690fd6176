/*
 * Builds the accessibility tree for Sidebar, whose rows are painted and so have no widgets of
 * their own. Qt asks the installed factory for the sidebar's interface, and that interface makes a
 * row's object on first request, registers it with QAccessible and keeps its id. Row objects store
 * no text or state but read them from the sidebar at each call. The factory must be installed
 * before Qt first looks up a sidebar's interface, because notify casts the result to
 * SidebarAccessible.
 */
#include "explorer/widgets/sidebar_accessible.h"

#include "explorer/widgets/sidebar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace pellara {

namespace {

class SidebarRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SidebarRowAccessible(Sidebar* sidebar, int row)
        : _sidebar(sidebar)
        , _row(row)
    {
    }

    // The QPointer turns null when the sidebar is destroyed, so a row object that outlives it
    // reports itself invalid instead of reaching for a dead widget.
    bool isValid() const override { return _sidebar && _row < _sidebar->rows().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _sidebar ? _sidebar->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_sidebar); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const SidebarEntry& entry = _sidebar->rows().at(_row);
        if (t == QAccessible::Name)
            return entry.label;
        if (t == QAccessible::Description && entry.folder)
            return *entry.folder;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = _sidebar->rowRect(_row);
        // rowRect works in widget coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(_sidebar->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return heading() ? QAccessible::Heading : QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (heading())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = _sidebar->selected() == _row;
        s.focused = _sidebar->hasFocus() && _sidebar->focusRow() == _row;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && !heading() ? static_cast<QAccessibleActionInterface*>(this)
                                                                  : nullptr;
    }

    QStringList actionNames() const override { return heading() ? QStringList() : QStringList { pressAction() }; }
    void doAction(const QString& name) override
    {
        // Takes the same path as a click, so the keyboard's row moves along with it.
        if (name == pressAction() && isValid())
            _sidebar->activate(_row);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Also false for a row that is no longer valid, so callers that need a live sidebar check
    // isValid themselves.
    bool heading() const { return isValid() && _sidebar->rows().at(_row).isHeading(); }

    QPointer<Sidebar> _sidebar;
    int _row;
};

class SidebarAccessible : public QAccessibleWidget {
public:
    explicit SidebarAccessible(Sidebar* sidebar)
        : QAccessibleWidget(sidebar, QAccessible::List, QStringLiteral("Barra lateral"))
    {
    }
    ~SidebarAccessible() override
    {
        // The row objects belong to QAccessible's registry under their ids, so they are removed
        // through it rather than deleted directly.
        for (const auto& [row, id] : _rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The brand header (a real child widget) first, then one child per row.
    int childCount() const override { return QAccessibleWidget::childCount() + int(sidebar()->rows().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // Child widgets take the first indexes and the rows follow. With one child widget, index 0
        // is that widget and index 3 is row 2.
        const int row = index - widgets;
        if (row < 0 || row >= sidebar()->rows().size())
            return nullptr;
        // A row is registered once and then found by its id, so repeated calls return the same
        // object; indexOfChild depends on this when it compares pointers. The row index can serve
        // as key because the sidebar's list does not change after construction.
        auto it = _rows.find(row);
        if (it == _rows.end())
            it = _rows.emplace(row, QAccessible::registerAccessibleInterface(new SidebarRowAccessible(sidebar(), row)))
                     .first;
        return QAccessible::accessibleInterface(it->second);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        return sidebar()->hasFocus() ? rowChild(sidebar()->focusRow()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = sidebar()->mapFromGlobal(QPoint(x, y));
        for (int row = 0; row < sidebar()->rows().size(); ++row)
            if (sidebar()->rowRect(row).contains(local))
                return rowChild(row);
        return QAccessibleWidget::childAt(x, y);
    }

    QAccessibleInterface* rowChild(int row) const { return child(QAccessibleWidget::childCount() + row); }

private:
    Sidebar* sidebar() const { return static_cast<Sidebar*>(widget()); }
    mutable std::map<int, QAccessible::Id> _rows; // row interfaces made on first ask
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, which includes the namespace. Null for other classes
    // lets Qt go on looking for a matching interface.
    if (className == QLatin1String("pellara::Sidebar") && object && object->isWidgetType())
        return new SidebarAccessible(static_cast<Sidebar*>(object));
    return nullptr;
}

void notify(Sidebar* sidebar, int row, QAccessible::Event event)
{
    // With no accessibility client active, notices stop here and no row objects are built for
    // them.
    if (!QAccessible::isActive())
        return;
    auto* iface = static_cast<SidebarAccessible*>(QAccessible::queryAccessibleInterface(sidebar));
    if (!iface)
        return;
    if (QAccessibleInterface* child = iface->rowChild(row)) {
        QAccessibleEvent e(child, event);
        QAccessible::updateAccessibility(&e);
    }
}

} // namespace

void installSidebarAccessibility()
{
    // The initialiser of a local static runs once, however many sidebars are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void notifySidebarSelection(Sidebar* sidebar, int row)
{
    notify(sidebar, row, QAccessible::Selection);
}

void notifySidebarFocus(Sidebar* sidebar, int row)
{
    notify(sidebar, row, QAccessible::Focus);
}

} // namespace pellara
