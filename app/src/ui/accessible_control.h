#pragma once
// Accessibility for controls we paint ourselves: a QWidget that acts as a tab, a list item or
// a button gets that role, a press action and its selected/checked state, so screen readers
// and scripted checks can read and operate it like Qt's own controls.

#include <QAccessible>

#include <functional>

class QWidget;

namespace pellara {

struct AccessibleControl {
    QAccessible::Role role = QAccessible::Button;
    std::function<void()> press; // the action a click gives; none: not operable
    std::function<bool()> selected; // for tabs and items
    std::function<bool()> checked; // for toggles
};

// Call before the widget is shown (before anything asks for its accessible interface).
void setAccessibleControl(QWidget* widget, AccessibleControl control);

} // namespace pellara
