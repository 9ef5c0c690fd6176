/*
 * Walks the tree of accessible interfaces under a widget, depth first, and hands each node to a
 * callback that decides whether to go on below it. One search collects operable controls without a
 * name, the other looks for a role and name. Both skip an invisible node together with everything
 * under it.
 */
#include "accessibility.h"

#include <QWidget>

#include <functional>

namespace pellara::test {

namespace {

bool operable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Cell:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface* node, const std::function<bool(QAccessibleInterface*)>& visit, int depth = 0)
{
    // The depth limit ends the walk even if an interface reports itself among its own descendants.
    if (!node || !node->isValid() || depth > 64 || !visit(node))
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit, depth + 1);
}

} // namespace

QStringList unnamedControls(QWidget* root)
{
    QStringList out;
    walk(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface* node) {
        const QAccessible::State state = node->state();
        if (state.invisible)
            return false; // nor its children
        // trimmed() makes a name of blanks only count as missing.
        if (operable(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            // Interfaces for items inside a view may have no QObject behind them, hence the
            // fallback to "item".
            const QObject* object = node->object();
            out << QStringLiteral("%1 at %2,%3 (%4)")
                       .arg(int(node->role()))
                       .arg(node->rect().x())
                       .arg(node->rect().y())
                       .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item"));
        }
        return true;
    });
    return out;
}

QAccessibleInterface* findAccessible(QWidget* root, QAccessible::Role role, const QString& name)
{
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface* node) {
        if (node->state().invisible)
            return false;
        if (!found && node->role() == role && node->text(QAccessible::Name) == name)
            found = node;
        // False only stops the descent below a node; siblings are still visited, so the !found
        // test above is what keeps the first match.
        return !found;
    });
    return found;
}

} // namespace pellara::test
