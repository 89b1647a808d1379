#!/usr/bin/python3
# Hears every window's activation and deactivation on the AT-SPI bus, as a
# screen reader (Orca) follows the window in use by them: prints "listening"
# once registered, then "activate <application> | <window>" or
# "deactivate <application> | <window>" for each event, until it is ended.
# Usage: atspi_activations.py
import sys

import pyatspi


def heard(event):
    try:
        kind = event.type.split(":")[-1]
        application = event.host_application.name if event.host_application is not None else "?"
        window = event.source.name if event.source is not None else "?"
        print("%s %s | %s" % (kind, application, window), flush=True)
    except Exception as e:
        print("unreadable %s: %s" % (event.type, e), flush=True)


def main():
    pyatspi.Registry.registerEventListener(heard, "window:activate", "window:deactivate")
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
