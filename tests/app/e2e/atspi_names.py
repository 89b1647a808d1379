#!/usr/bin/python3
# Reads an application's window titled as given over the AT-SPI bus as a
# screen reader names what it meets: the window's role, name and
# description, then every object inside it that has a name or a label, one a
# line, as "<role>: <name> [<description>] (label: <label>)", the label being
# what the labelled-by relation names (what Orca speaks for the object), the
# parts in brackets and parentheses only where there is one. Waits up to the
# given seconds for the window.
# Usage: atspi_names.py <application name> <window title> [seconds]
import sys

import pyatspi

sys.dont_write_bytecode = True  # nothing written beside the scripts
from atspi_window import window_of_arguments  # noqa: E402


def labels(node):
    found = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            found += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return found


def line(node):
    text = "%s: %s" % (node.getRoleName(), node.name)
    if node.description:
        text += " [%s]" % node.description
    named = labels(node)
    if named:
        text += " (label: %s)" % ", ".join(named)
    return text


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    for index in range(min(node.childCount, 200)):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        if child.name or labels(child):
            print(line(child))
        # The rows of a list or a table are not walked: their cells are
        # the grid's readers' (atspi_walk.py).
        if child.getRole() not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST):
            walk(child, depth + 1)


frame = window_of_arguments(sys.argv)
if frame is None:
    sys.exit(1)
print("window " + line(frame))
walk(frame)
sys.exit(0)
