#!/usr/bin/env python3
"""Reads the explorer window through the accessibility bus, as a screen reader does.

Usage: sidebar_over_atspi.py APP_NAME. The window must be running on this session's bus with
Qt's bridge on. Checks that the sidebar lists its sections and that the press action of
"Servidores" shows that section. Exits 0 when every check passes.
"""
import sys
import time

import pyatspi

SECTIONS = {"Início", "Lixeira", "Servidores", "Espaço", "Limpeza de disco", "Docker", "Simuladores",
            "Variáveis de ambiente"}


def find(node, pred, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if pred(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), pred, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def wait_for(fn, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = fn()
        if value:
            return value
        time.sleep(0.2)
    return None


def main():
    name = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == name), None))
    if app is None:
        print("the application is not on the bus:", [a.name for a in desktop if a is not None])
        return 1
    sidebar = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Barra lateral"))
    if sidebar is None:
        print("no sidebar list in the tree")
        return 1
    items = [sidebar.getChildAtIndex(i) for i in range(sidebar.childCount)]
    names = {i.name for i in items if i.getRole() == pyatspi.ROLE_LIST_ITEM}
    headings = [i.name for i in items if i.getRole() == pyatspi.ROLE_HEADING]
    print("sections:", sorted(names), "headings:", headings)
    missing = SECTIONS - names
    if missing or len(names) != 13:
        print("missing sections:", sorted(missing), "count:", len(names))
        return 1
    servers = next(i for i in items if i.name == "Servidores")
    action = servers.queryAction()
    press = next((k for k in range(action.nActions) if action.getName(k) in ("press", "Press")), 0)
    action.doAction(press)
    shown = wait_for(lambda: servers.getState().contains(pyatspi.STATE_SELECTED)
                     and find(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == "Servidores"
                              and n.getState().contains(pyatspi.STATE_SHOWING)))
    if not shown:
        print("pressing Servidores did not show its page")
        return 1
    print("Servidores shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
