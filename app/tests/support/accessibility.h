#pragma once
// Reads a window the way assistive technology does: through its accessible interfaces.

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace pellara::test {

// Every control a person can operate under `root` (buttons, check boxes, fields, tabs, list
// items, menu items, links…) that is shown but has no accessible name, as "Role at x,y
// (class)" lines. Empty when every control is named.
QStringList unnamedControls(QWidget* root);

// The first shown interface under `root` with this role and name, or null.
QAccessibleInterface* findAccessible(QWidget* root, QAccessible::Role role, const QString& name);

} // namespace pellara::test
