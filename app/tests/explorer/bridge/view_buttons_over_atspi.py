#!/usr/bin/env python3
"""Operates the explorer's view buttons through the accessibility bus, as a screen reader does.

Usage: view_buttons_over_atspi.py APP_NAME. The window must be running on this session's bus
with Qt's bridge on. For each view button, its first action (the one a screen reader offers)
must be the press, and doing it must switch the view: the toolbar is drawn again from the
page's view, and that button reads as checked, the other three not. Exits 0 when every check
passes.
"""
import sys

import pyatspi
from sidebar_over_atspi import find, wait_for

VIEWS = ["Colunas", "Lista simples", "Ícones", "Lista com setinha nas pastas"]


def button(app, name):
    return find(app, lambda n: n.name == name and n.getRole() in (pyatspi.ROLE_PUSH_BUTTON,
                                                                  pyatspi.ROLE_TOGGLE_BUTTON,
                                                                  pyatspi.ROLE_CHECK_BOX)
                and n.getState().contains(pyatspi.STATE_SHOWING))


def checked(node):
    return node is not None and node.getState().contains(pyatspi.STATE_CHECKED)


def file_lists(app):
    """The shown controls named "Arquivos": the files list, once the page has listed."""
    found = []

    def walk(node, depth=0):
        if node is None or depth > 40:
            return
        try:
            if node.name == "Arquivos" and node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)
        except Exception:  # a node that went away while walking
            return

    walk(app)
    return found


def main():
    name = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == name), None))
    if app is None:
        print("the application is not on the bus:", [a.name for a in desktop if a is not None])
        return 1
    if not wait_for(lambda: all(button(app, v) for v in VIEWS) and file_lists(app)):
        print("the view buttons or the files list are not in the tree")
        return 1
    for view in VIEWS:
        target = button(app, view)
        action = target.queryAction()
        names = [action.getName(k) for k in range(action.nActions)]
        print(view, "actions:", names)
        if not names or names[0].lower() != "press":
            print("the first action of", view, "is not the press")
            return 1
        action.doAction(0)

        def switched():
            states = {v: checked(button(app, v)) for v in VIEWS}
            return states[view] and not any(s for v, s in states.items() if v != view)

        if not wait_for(switched, seconds=10):
            print("after", view, "the checked buttons are",
                  [v for v in VIEWS if checked(button(app, v))])
            return 1
        print(view, "shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
