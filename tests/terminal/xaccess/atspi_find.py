#!/usr/bin/python3
# Reads a terminal window's find bar over the AT-SPI bus as a screen reader
# does: the text field named "Find" and what it tells of the result (its
# description), and the result's label.
#
# Usage: atspi_find.py <application name> <result> [seconds]
#
# Prints, one a line (texts as JSON strings), once the field's description is
# <result> (or the seconds are up):
#   FIELD <role> "<name>" "<description>"
#   LABEL "<name>"            each label whose name is <result>
#   DONE, or TIMEOUT
import json
import sys
import time

import pyatspi

from atspi_terminal import applications


def out(line):
    print(line, flush=True)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        yield node
        for child in node:
            yield from walk(child, depth + 1)
    except Exception:  # an object that went away while it was read
        return


def main():
    name, result = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 30)
    while time.monotonic() < deadline:
        for app in applications(name):
            field = None
            labels = []
            for node in walk(app):
                try:
                    if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and node.name == "Find":
                        field = node
                    elif node.getRole() == pyatspi.ROLE_LABEL and node.name == result:
                        labels.append(node)
                except Exception:
                    continue
            if field is not None and field.description == result:
                out("FIELD %s %s %s" % (field.getRoleName(), json.dumps(field.name), json.dumps(field.description)))
                for label in labels:
                    out("LABEL %s" % json.dumps(label.name))
                out("DONE")
                return
        time.sleep(0.2)
    out("TIMEOUT")


main()
