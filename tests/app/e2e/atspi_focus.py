#!/usr/bin/python3
# Follows the keyboard focus through a window with the keyboard alone: for
# each key chord given (xdotool's names, "Tab", "shift+Tab"), presses it and
# prints one line naming the object of the application that then has the
# keyboard focus, as a screen reader names it: "<role>: <name or label>"
# (a cell of a table: "<role>: <table's name> cell"), and, with --shots, its
# place on the screen "x,y,width,height". The keys go to the active window.
# Usage: atspi_focus.py [--shots] <application name> <key>...
import os
import subprocess
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written beside the scripts
# The readers' shared helpers (tests/common).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from atspi_applications import application  # noqa: E402


def label_of(node):
    """The name a reader gives: the label that labels it, else its own name."""
    for relation in node.getRelationSet():
        if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
            continue
        for index in range(relation.getNTargets()):
            target = relation.getTarget(index)
            if target is not None and target.getRole() == pyatspi.ROLE_LABEL:
                return target.name
    return node.name


def focused(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        state = node.getState()
        if state.contains(pyatspi.STATE_FOCUSED) and node.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG,
                                                                             pyatspi.ROLE_FILLER):
            return node
        if state.contains(pyatspi.STATE_MANAGES_DESCENDANTS) or node.getRole() in (pyatspi.ROLE_TABLE,
                                                                                   pyatspi.ROLE_TREE):
            # A list's focused cell is named for the list.
            return node if state.contains(pyatspi.STATE_FOCUSED) else None
        for index in range(min(node.childCount, 400)):
            found = focused(node.getChildAtIndex(index), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def describe(app, shots):
    node = None
    for frame in app:
        try:
            if frame is not None and frame.getState().contains(pyatspi.STATE_ACTIVE):
                node = focused(frame)
                if node is not None:
                    break
        except Exception:
            continue
    if node is None:
        return "nothing"
    line = "%s: %s" % (node.getRoleName(), label_of(node))
    if shots:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        line += " @%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)
    return line


def main():
    arguments = sys.argv[1:]
    shots = arguments[0] == "--shots"
    if shots:
        arguments = arguments[1:]
    name = arguments[0]
    app = application(name)
    if app is None:
        print("the application %s is not on the accessibility bus" % name)
        return 1
    print("start %s" % describe(app, shots))
    for key in arguments[1:]:
        subprocess.run(["xdotool", "key", key], check=False)
        time.sleep(0.3)
        print("%s %s" % (key, describe(app, shots)))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
