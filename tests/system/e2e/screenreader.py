"""Prints, as JSON, what a screen reader is told about one running program.

Usage: screenreader.py [application-name]. Without a name it only checks that the accessibility
registry answers. Each object is listed in tree order with its depth, role, name, text and caret
offset (for objects that carry text), whether it is enabled and focusable, and its top left corner
within its window.

Usage: screenreader.py --ask application-name object-name offset boundary. Asks the text object of
that name what a screen reader asks when it reads by units: the text at the offset by character,
word, sentence or line (boundary: char, word, sentence or line); prints [text, start, end].

Usage: screenreader.py --watch application-name. Prints {"ready": true} once it listens, then one
line of JSON for each text a screen reader hears inserted into an object of that program (what
Orca speaks for a log that grows): role, name, position and the text. It runs until it is killed.
"""

import json
import sys

import pyatspi


def text_of(accessible):
    """The text and the caret offset, or (None, None) for objects that carry no text."""
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None, None
    return text.getText(0, -1), text.caretOffset


def place_of(accessible):
    """Left and top within the window, or None for objects that have no place."""
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    except NotImplementedError:
        return None
    return [extents.x, extents.y]


def walk(accessible, depth, out):
    states = accessible.getState()
    text, caret = text_of(accessible)
    out.append({
        "depth": depth,
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "text": text,
        "caret": caret,
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "place": place_of(accessible),
    })
    for child in accessible:
        if child is not None:
            walk(child, depth + 1, out)


def watch(wanted):
    def heard(event):
        try:
            if event.source.getApplication().name != wanted:
                return
            line = {"role": event.source.getRoleName(), "name": event.source.name, "position": event.detail1,
                    "text": event.any_data}
        except Exception:  # the object went while the event was on its way
            return
        print(json.dumps(line, ensure_ascii=False), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")
    print(json.dumps({"ready": True}), flush=True)
    pyatspi.Registry.start()


BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word": pyatspi.TEXT_BOUNDARY_WORD_START,
    "sentence": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "line": pyatspi.TEXT_BOUNDARY_LINE_START,
}


def find(accessible, role, name):
    if accessible.getRoleName() == role and accessible.name == name:
        return accessible
    for child in accessible:
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def ask(wanted, object_name, offset, boundary):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == wanted:
            found = find(application, "text", object_name)
            if found is not None:
                text, start, end = found.queryText().getTextAtOffset(offset, BOUNDARIES[boundary])
                json.dump([text, start, end], sys.stdout, ensure_ascii=False)
                return
    sys.exit(f"no text object {object_name!r} in {wanted!r}")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--watch":
        watch(sys.argv[2])
        return
    if len(sys.argv) == 6 and sys.argv[1] == "--ask":
        ask(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
        return
    desktop = pyatspi.Registry.getDesktop(0)
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    out = []
    for application in desktop:
        if application is not None and application.name == wanted:
            walk(application, 0, out)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
