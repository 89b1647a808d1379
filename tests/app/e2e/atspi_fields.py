#!/usr/bin/python3
# Reads the text fields and tables of an application's window titled as
# given over the AT-SPI bus the way a screen reader (Orca) reads them: a text
# field's line is built from its runs of text attributes (each run's text from
# the offset it was asked at to its end, the next asked at its end), and a
# table's column headers are what the table gives for each column. Prints
# "<label> text = <line>" per text field (its label by the labelled-by
# relation, else its name) and "<name> table headers = <h1> | <h2> | ..." per
# table. Waits up to the given seconds for the window.
# Usage: atspi_fields.py <application name> <window title> [seconds]
import sys

import pyatspi

sys.dont_write_bytecode = True  # nothing written beside the scripts
from atspi_window import label_of, window_of_arguments  # noqa: E402


def line_by_runs(node):
    text = node.queryText()
    count = text.characterCount
    line = ""
    offset = 0
    while offset < count:
        _, start, end = text.getAttributeRun(offset, False)
        line += text.getText(max(start, offset), end) if end > offset else ""
        offset = max(end, offset + 1)
    return line


def headers_of(table):
    t = table.queryTable()
    names = []
    for column in range(t.nColumns):
        header = t.getColumnHeader(column)
        names.append(header.name if header is not None else "<none>")
    return " | ".join(names)


def read(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.getRole()
        if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT) and \
                node.getState().contains(pyatspi.STATE_EDITABLE):
            print("%s text = %s" % (label_of(node), line_by_runs(node)))
            return
        if role == pyatspi.ROLE_TABLE:
            print("%s table headers = %s" % (node.name, headers_of(node)))
            return
        if role == pyatspi.ROLE_COMBO_BOX:
            return
        for child in node:
            read(child, depth + 1)
    except Exception as e:
        print("unreadable: %s" % e)


def main():
    frame = window_of_arguments(sys.argv)
    if frame is None:
        return 1
    read(frame)
    return 0


if __name__ == "__main__":
    sys.exit(main())
