# What the AT-SPI readers of tests/app/e2e share: an application's window
# found by its title, waited for, and a node's label as a screen reader
# finds it.
import os
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written beside the scripts
# The readers' shared helpers (tests/common).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from atspi_applications import applications  # noqa: E402


def label_of(node):
    """The name of what labels the node (the labelled-by relation), else its own name."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return node.name


def shown_window(name, title):
    """The showing top-level window titled `title` of the application named `name`, or None."""
    for app in applications(name):
        try:
            for frame in app:
                if frame is not None and frame.name == title and frame.getState().contains(pyatspi.STATE_SHOWING):
                    return frame
        except Exception:
            continue
    return None


def wait_for_window(name, title, patience):
    """shown_window, asked again every quarter of a second for up to `patience` seconds."""
    deadline = time.monotonic() + patience
    frame = shown_window(name, title)
    while frame is None and time.monotonic() < deadline:
        time.sleep(0.25)
        frame = shown_window(name, title)
    return frame


def window_of_arguments(argv):
    """The window named by a reader's arguments (<application name> <window title> [seconds, 20 unless given]),
    waited for; None, said on standard output, when it did not show."""
    name, title = argv[1], argv[2]
    frame = wait_for_window(name, title, float(argv[3]) if len(argv) > 3 else 20)
    if frame is None:
        print("no window %s" % title)
    return frame
