"""Prints, as JSON, what a screen reader is told about one running program.

Usage: screenreader.py [application-name]. Without a name it only checks that the accessibility
registry answers. Each object is listed in tree order with its depth, role, name, text (for objects
that carry text), whether it is enabled and focusable, and its top left corner within its window.
"""

import json
import sys

import pyatspi


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def place_of(accessible):
    """Left and top within the window, or None for objects that have no place."""
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return None
    return [extents.x, extents.y]


def walk(accessible, depth, out):
    states = accessible.getState()
    out.append({
        "depth": depth,
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "text": text_of(accessible),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "place": place_of(accessible),
    })
    for child in accessible:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    out = []
    for application in desktop:
        if application is not None and application.name == wanted:
            walk(application, 0, out)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
