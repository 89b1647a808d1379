# What every AT-SPI reader of the tests does first: finding the application
# by its name among those on the accessibility bus, as a screen reader finds
# it. A reader puts this folder (tests/common) on its path to import it.
import pyatspi


def applications(name):
    """The applications on the bus named `name`, in the desktop's order; one that went away while it was read is
    passed over."""
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                found.append(app)
        except Exception:  # gone while read
            continue
    return found


def application(name):
    """The first application on the bus named `name`, or None."""
    found = applications(name)
    return found[0] if found else None
