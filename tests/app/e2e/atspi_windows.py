#!/usr/bin/python3
# Opens and closes the application's windows again and again with a
# listener of every accessibility event registered on the AT-SPI bus, as a
# screen reader runs: each event's source is read (role, name, states, its
# children) while the application sends it, and the whole tree of the
# application is walked with each window open and again once it closed.
#
# Usage: atspi_windows.py <application name> <rounds> <window>... where a
# window is "<title>|<keys that open it>|<way>,<way>..." and a way closes it:
# a key chord for xdotool ("Escape", "ctrl+w") or "click:<button name>" (the
# pointer pressed on the button's middle), or quits the application with a
# key chord ("quit:ctrl+q": the application must then leave the bus). The
# rounds of a window take its ways in turn. The keys go to the window titled "Marquell 3" (the sessions
# window), activated first.
#
# Prints one line per round, then "heard N events, read N sources, N reads
# failed"; exits 0 when every round opened and closed its window and the
# application stayed on the bus, else 1 with a line saying what went wrong.
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.dont_write_bytecode = True  # nothing written beside the scripts
# The readers' shared helpers (tests/common).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from atspi_applications import application  # noqa: E402

SESSIONS_TITLE = "Marquell 3"
heard = {"events": 0, "sources": 0, "failed": 0}


def pump(seconds=0.0):
    """Lets the events that arrived be dispatched for `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def read_node(node, children=True):
    """Reads what a screen reader reads of an event's source."""
    node.getRole()
    node.name
    node.description
    node.getState().getStates()
    if not children:
        return
    for index in range(min(node.childCount, 24)):
        child = node.getChildAtIndex(index)
        if child is not None:
            read_node(child, False)


def on_event(event):
    heard["events"] += 1
    try:
        if event.source is not None:
            read_node(event.source)
            heard["sources"] += 1
    except Exception:  # the source went away while it was read
        heard["failed"] += 1


def walk(node, depth=0, budget=None):
    """Every object under `node`, as a screen reader's review reads them."""
    if budget is None:
        budget = [4000]
    if node is None or depth > 40 or budget[0] <= 0:
        return 0
    budget[0] -= 1
    count = 1
    try:
        node.getRole()
        node.name
        node.getState().getStates()
        node.getRelationSet()
        interfaces = pyatspi.listInterfaces(node)
        if "Action" in interfaces:
            action = node.queryAction()
            for index in range(action.nActions):
                action.getName(index)
        if "Table" in interfaces:
            table = node.queryTable()
            table.nRows
            table.nColumns
        if "Text" in interfaces:
            text = node.queryText()
            text.getText(0, -1)
        if "Value" in interfaces:
            node.queryValue().currentValue
        for index in range(min(node.childCount, 300)):
            count += walk(node.getChildAtIndex(index), depth + 1, budget)
    except Exception:  # gone while read
        heard["failed"] += 1
    return count


def shown_window(app, title):
    if app is None:
        return None
    try:
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is None or window.name != title:
                continue
            if window.getState().contains(pyatspi.STATE_SHOWING):
                return window
    except Exception:
        return None
    return None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    return condition()


def xdotool(*arguments):
    return subprocess.run(["xdotool"] + list(arguments), capture_output=True, text=True, timeout=30).stdout


def activate_sessions_window():
    ids = xdotool("search", "--onlyvisible", "--name", "^" + SESSIONS_TITLE + "$").split()
    if not ids:
        return False
    xdotool("windowactivate", "--sync", ids[-1])
    return wait_for(lambda: xdotool("getactivewindow").strip() == ids[-1], 5)


def find_button(node, name, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
        for index in range(node.childCount):
            found = find_button(node.getChildAtIndex(index), name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def close(window, way):
    if way.startswith("quit:"):
        xdotool("key", way[len("quit:"):])
    elif way.startswith("click:"):
        button = find_button(window, way[len("click:"):])
        if button is None:
            return "no button " + way[len("click:"):]
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdotool("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2))
        xdotool("click", "1")
    else:
        xdotool("key", way)
    return None


def main():
    name = sys.argv[1]
    rounds = int(sys.argv[2])
    windows = [spec.split("|") for spec in sys.argv[3:]]
    for kind in ("object", "window", "focus"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    app = wait_for(lambda: application(name), 30)
    if app is None:
        print("the application %s is not on the accessibility bus" % name)
        return 1
    for title, opening, ways in windows:
        ways = ways.split(",")
        for number in range(rounds):
            way = ways[number % len(ways)]
            if not activate_sessions_window():
                print("%s round %d: the sessions window could not be activated" % (title, number + 1))
                return 1
            xdotool("key", "--delay", "50", *opening.split())
            window = wait_for(lambda: shown_window(application(name), title), 20)
            if window is None:
                print("%s round %d: the window did not open (keys %s)" % (title, number + 1, opening))
                return 1
            pump(0.2)
            opened = walk(application(name))
            problem = close(window, way)
            if problem:
                print("%s round %d (%s): %s" % (title, number + 1, way, problem))
                return 1
            if way.startswith("quit:"):
                if not wait_for(lambda: application(name) is None, 20):
                    print("%s round %d: %s did not end the application" % (title, number + 1, way))
                    return 1
                print("%s round %d (%s): the application ended" % (title, number + 1, way))
                return 0
            if not wait_for(lambda: shown_window(application(name), title) is None, 20):
                print("%s round %d: %s did not close it" % (title, number + 1, way))
                return 1
            pump(0.2)
            app = application(name)
            if app is None:
                print("%s round %d (%s): the application left the accessibility bus" % (title, number + 1, way))
                return 1
            if shown_window(app, "An Error has Occured") is not None:
                print("%s round %d (%s): the application reported an error" % (title, number + 1, way))
                return 1
            after = walk(app)
            print("%s round %d (%s): walked %d objects open, %d closed" % (title, number + 1, way, opened, after))
            sys.stdout.flush()
    pump(0.5)
    print("heard %d events, read %d sources, %d reads failed" % (heard["events"], heard["sources"], heard["failed"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
