#!/usr/bin/python3
# Reads a terminal of a running application over the AT-SPI bus as a screen
# reader does (Orca's terminal support reads the same): the object of role
# "terminal", the roles above it, its name, text and caret; then the text
# events it sends while output comes.
#
# Usage: atspi_terminal.py <application name> <output> <flood end> <prompt> [seconds]
#
# Prints, one a line (texts as JSON strings):
#   PATH <role> "<name>" > ... > terminal "<name>"   from the application down
#   TEXT "<text>"            CARET <offset>   once the text told ends with
#                            <prompt>, the caret after it (or the seconds are up)
#   LISTENING                once the listeners are registered
#   INSERTED <offset> "<text>" / REMOVED <offset> "<text>" / CARET-MOVED <offset>
#                            each event of the terminal, as it comes
#   FLOOD <events> <seconds> the text events from the first one after <output>
#                            was inserted until <flood end> was
#   TEXT-AFTER "<text>"      CARET-AFTER <offset>   once the text told after
#                            <flood end> ends with <prompt>, the caret after it
#   DONE, or TIMEOUT when <flood end> never came within the seconds.
import json
import os
import sys
import time

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written beside the scripts
# The readers' shared helpers (tests/common).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from atspi_applications import applications  # noqa: E402


def out(line):
    print(line, flush=True)


def terminal_of(node, path, depth=0):
    if node is None or depth > 40:
        return None
    try:
        here = path + ["%s %s" % (node.getRoleName(), json.dumps(node.name))]
        if node.getRole() == pyatspi.ROLE_TERMINAL:
            return node, here
        for child in node:
            found = terminal_of(child, here, depth + 1)
            if found:
                return found
    except Exception:  # an object that went away while it was read
        return None
    return None


def find(name, deadline):
    while time.monotonic() < deadline:
        for app in applications(name):
            found = terminal_of(app, [])
            if found:
                return found
        time.sleep(0.2)
    return None


def read(terminal):
    text = terminal.queryText()
    return text.getText(0, -1), text.caretOffset


def told_up_to(terminal, prompt):
    """Whether the text told ends with `prompt` and the caret stands after it."""
    text, caret = read(terminal)
    return text.endswith(prompt) and caret == len(text)


def main():
    name, output, flood_end, prompt = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    patience = float(sys.argv[5]) if len(sys.argv) > 5 else 60
    deadline = time.monotonic() + patience
    found = find(name, deadline)
    if not found:
        out("NOTFOUND")
        return 1
    terminal, path = found
    out("PATH " + " > ".join(path))
    # What a terminal tells is at most an interval (0.1 s) behind its screen,
    # which ends with the prompt.
    while not told_up_to(terminal, prompt) and time.monotonic() < deadline:
        time.sleep(0.05)
    text, caret = read(terminal)
    out("TEXT " + json.dumps(text))
    out("CARET %d" % caret)

    state = {"output": False, "events": 0, "first": None, "ended": False, "stopped": False}

    def heard(event):
        try:
            if event.source != terminal:
                return
        except Exception:
            return
        kind = event.type
        if kind.startswith("object:text-caret-moved"):
            out("CARET-MOVED %d" % event.detail1)
            return
        inserted = kind.startswith("object:text-changed:insert")
        out("%s %d %s" % ("INSERTED" if inserted else "REMOVED", event.detail1, json.dumps(str(event.any_data))))
        if state["output"]:
            state["events"] += 1
            if state["first"] is None:
                state["first"] = time.monotonic()
        if inserted and output in str(event.any_data):
            state["output"] = True
        if inserted and state["output"] and flood_end in str(event.any_data):
            seconds = time.monotonic() - (state["first"] or time.monotonic())
            out("FLOOD %d %.2f" % (state["events"], seconds))
            state["ended"] = True
            # What follows the end (the prompt) is told within an interval.
            GLib.timeout_add(50, prompt_told)

    def prompt_told():
        if state["stopped"]:
            return False
        if told_up_to(terminal, prompt) or time.monotonic() >= deadline:
            return timeout()
        return True

    def timeout():
        if not state["stopped"]:
            state["stopped"] = True
            pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(
        heard, "object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved")
    GLib.timeout_add(int(max(deadline - time.monotonic(), 1) * 1000), timeout)
    GLib.idle_add(lambda: out("LISTENING") or False)
    pyatspi.Registry.start()
    text, caret = read(terminal)
    out("TEXT-AFTER " + json.dumps(text))
    out("CARET-AFTER %d" % caret)
    out("DONE" if state["ended"] else "TIMEOUT")
    return 0


if __name__ == "__main__":
    sys.exit(main())
