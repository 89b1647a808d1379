#!/usr/bin/python3
# Reads the combo boxes of an application's window titled as given over the
# AT-SPI bus the way a screen reader (Orca) finds a combo box's label and
# value: the label by the labelled-by relation, the value from an editable
# text field inside it, else from its selected child (the selection
# interface), else from the text it shows (its text interface; a combo box's
# name is not its value). Prints one line per combo box,
# "<label> = <value> (selected item: <name>)", the selected item being the
# item of its list whose state says it is selected. Waits up to the given
# seconds for the window.
# Usage: atspi_combos.py <application name> <window title> [seconds]
import sys
import time

import pyatspi


def text_of(node):
    try:
        if "Text" in pyatspi.listInterfaces(node):
            text = node.queryText()
            return text.getText(0, text.characterCount)
    except Exception:
        pass
    return ""


def selected_children(node):
    try:
        selection = node.querySelection()
    except NotImplementedError:
        return []
    except Exception:
        return []
    return [selection.getSelectedChild(i) for i in range(selection.nSelectedChildren)]


def combo_value(combo):
    if not combo.childCount:
        return text_of(combo)
    for child in combo:
        if child is not None and child.getState().contains(pyatspi.STATE_EDITABLE) and \
                child.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            return text_of(child)
    selected = selected_children(combo) or selected_children(combo[0])
    if len(selected) == 1:
        return selected[0].name or text_of(selected[0])
    return text_of(combo)


def label_of(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return node.name


def selected_item(combo):
    if not combo.childCount or combo[0] is None:
        return ""
    names = [item.name for item in combo[0] if item is not None and item.getState().contains(pyatspi.STATE_SELECTED)]
    return ",".join(names)


def combos(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        if node.getRole() == pyatspi.ROLE_COMBO_BOX:
            yield node
            return
        for child in node:
            yield from combos(child, depth + 1)
    except Exception:
        return


def window(name, title):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.name != name:
                continue
            for frame in app:
                if frame is not None and frame.name == title and frame.getState().contains(pyatspi.STATE_SHOWING):
                    return frame
        except Exception:
            continue
    return None


def main():
    name, title = sys.argv[1], sys.argv[2]
    patience = float(sys.argv[3]) if len(sys.argv) > 3 else 20
    deadline = time.monotonic() + patience
    frame = window(name, title)
    while frame is None and time.monotonic() < deadline:
        time.sleep(0.25)
        frame = window(name, title)
    if frame is None:
        print("no window %s" % title)
        return 1
    for combo in combos(frame):
        print("%s = %s (selected item: %s)" % (label_of(combo), combo_value(combo), selected_item(combo)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
