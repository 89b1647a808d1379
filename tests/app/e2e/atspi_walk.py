#!/usr/bin/python3
# Walks the tables and trees of a running application on the AT-SPI bus, as
# a screen reader reads them: for each, one line "<role> <name>: <rows> rows,
# <columns> columns", then one line per child, "  <role>: <name>" with its
# states after it ("checked", "checkable", "expandable", "expanded",
# "selected", "focused"). Waits up to the given seconds for the application
# (named as its windows' application is) to show a table or tree with rows.
# Usage: atspi_walk.py <application name> [seconds]
import os
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written beside the scripts
# The readers' shared helpers (tests/common).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from atspi_applications import applications  # noqa: E402

STATES = [
    (pyatspi.STATE_CHECKABLE, "checkable"),
    (pyatspi.STATE_CHECKED, "checked"),
    (pyatspi.STATE_EXPANDABLE, "expandable"),
    (pyatspi.STATE_EXPANDED, "expanded"),
    (pyatspi.STATE_SELECTED, "selected"),
    (pyatspi.STATE_FOCUSED, "focused"),
]
LISTS = (pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)


def lists_of(node, depth=0):
    if node is None or depth > 30:
        return
    try:
        if node.getRole() in LISTS:
            yield node
            return
        for child in node:
            yield from lists_of(child, depth + 1)
    except Exception:  # an object that went away while it was read
        return


def describe(grid):
    table = grid.queryTable()
    lines = ["%s %s: %d rows, %d columns" % (grid.getRoleName(), grid.name, table.nRows, table.nColumns)]
    for child in grid:
        states = child.getState()
        marks = [word for state, word in STATES if states.contains(state)]
        lines.append("  %s: %s%s" % (child.getRoleName(), child.name, (" [" + " ".join(marks) + "]") if marks else ""))
    return lines


def main():
    name = sys.argv[1]
    patience = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    deadline = time.monotonic() + patience
    while True:
        found = []
        for app in applications(name):
            found = [describe(grid) for grid in lists_of(app)]
        if any(len(lines) > 1 for lines in found) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    for lines in found:
        print("\n".join(lines))
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
