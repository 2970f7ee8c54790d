"""The window manager of the private desktop (openbox) and what it says about each window.

Everything here is read from the X properties that the window manager itself keeps (the client
list, its stacking order, the active window, the actions it allows on a window and the state it
gives it) or from the X window tree, never from what a program says of itself.
"""

import contextlib
import os
import re
import subprocess
import time

from Xlib import X, Xatom, Xutil, display, error, protocol  # Debian's python3-xlib

_SOURCE_PAGER = 2  # requests come from a pager or taskbar, which a manager always obeys


@contextlib.contextmanager
def connection(display_name):
    d = display.Display(display_name)
    try:
        yield d
    finally:
        d.close()


def start(spawn, display_name, workdir):
    """Starts openbox with its stock configuration on the display, through spawn(name, argv, env)."""
    env = dict(os.environ, DISPLAY=display_name)
    # A private home for its configuration and cache: the stock rc.xml, nothing of the user's.
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
        env[var] = str(workdir / sub)
    env.pop("SESSION_MANAGER", None)
    return spawn("openbox", ["openbox", "--sm-disable"], env=env)


def name(display_name):
    """The running window manager's name, or None while none manages the screen."""
    with connection(display_name) as d:
        root = d.screen().root
        check = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        if check is None or not check.value:
            return None
        window = d.create_resource_object("window", check.value[0])
        try:
            prop = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        except error.BadWindow:  # the check window of a manager that is going away
            return None
        return prop.value.decode("utf-8", "replace") if prop else None


def _atom_names(d, prop):
    return [d.get_atom_name(a) for a in prop.value] if prop is not None else []


def _root_windows(d, prop_name):
    prop = d.screen().root.get_full_property(d.intern_atom(prop_name), Xatom.WINDOW)
    return [str(w) for w in prop.value] if prop is not None else []


def client_list(display_name):
    """Ids of the windows the manager manages, oldest first."""
    with connection(display_name) as d:
        return _root_windows(d, "_NET_CLIENT_LIST")


def stacking(display_name):
    """Ids of the managed windows from the bottom of the stack to its top."""
    with connection(display_name) as d:
        return _root_windows(d, "_NET_CLIENT_LIST_STACKING")


def frame_of(display_name, wid):
    """The top-level window that holds the window: the frame the manager put around it."""
    with connection(display_name) as d:
        root = d.screen().root.id
        window = d.create_resource_object("window", int(wid))
        while (parent := window.query_tree().parent).id != root:
            window = parent
        return window.id


@contextlib.contextmanager
def restacking(display_name):
    """Records how the screen's top-level windows (the frames) were stacked at every change while the
    block runs, from the X server's own notifications, which a later state cannot hide.

    Yields a list that, once the block has ended, holds each order from the bottom to the top, the
    first as it was at the start."""
    with connection(display_name) as d:
        root = d.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        d.sync()
        order = [child.id for child in root.query_tree().children]
        orders = [list(order)]
        yield orders
        d.sync()
        while d.pending_events():
            if _restack(order, d.next_event(), root.id):
                orders.append(list(order))


def _restack(order, event, root):
    """Applies one notification to the order of the root's children; whether the order changed."""
    before = list(order)
    window = getattr(event, "window", None)
    wid = window.id if window is not None else None
    if event.type == X.CreateNotify:
        order.append(wid)
    elif event.type in (X.DestroyNotify, X.ReparentNotify) and wid in order:
        order.remove(wid)
        if event.type == X.ReparentNotify and event.parent.id == root:
            order.append(wid)
    elif event.type == X.ConfigureNotify and wid in order:
        order.remove(wid)
        sibling = event.above_sibling.id if hasattr(event.above_sibling, "id") else event.above_sibling
        order.insert(order.index(sibling) + 1 if sibling in order else 0, wid)
    elif event.type == X.CirculateNotify and wid in order:
        order.remove(wid)
        order.insert(len(order) if event.place == X.PlaceOnTop else 0, wid)
    return order != before


def active_window(display_name):
    with connection(display_name) as d:
        active = _root_windows(d, "_NET_ACTIVE_WINDOW")
        return active[0] if active and active[0] != "0" else None


def properties(display_name, wid):
    """What the manager and the X server say of one window: allowed actions and state (short names,
    such as "CLOSE" and "SKIP_TASKBAR"), the type asked for, the transient parent and the frame."""
    with connection(display_name) as d:
        window = d.create_resource_object("window", int(wid))

        def atoms(prop_name, prefix):
            prop = window.get_full_property(d.intern_atom(prop_name), Xatom.ATOM)
            return [n[len(prefix):] if n.startswith(prefix) else n for n in _atom_names(d, prop)]

        transient = window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
        extents = window.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        return {
            "actions": set(atoms("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_")),
            "state": set(atoms("_NET_WM_STATE", "_NET_WM_STATE_")),
            "types": atoms("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_"),
            "transient_for": str(transient.value[0]) if transient is not None and transient.value else None,
            # left, right, top, bottom
            "frame": tuple(extents.value) if extents is not None else (0, 0, 0, 0),
        }


def client_geometry(display_name, wid):
    """The client area on the screen: the X window's own origin and size, whatever frame is around it.

    (A frame moves the client window inside it; the window's position relative to its parent is
    then the frame's border, not a place on the screen.)"""
    with connection(display_name) as d:
        root = d.screen().root
        window = d.create_resource_object("window", int(wid))
        size = window.get_geometry()
        origin = root.translate_coords(window, 0, 0)
        return {"X": origin.x, "Y": origin.y, "WIDTH": size.width, "HEIGHT": size.height}


def frame_rect(display_name, wid):
    """The whole window as the manager frames it: the client area grown by _NET_FRAME_EXTENTS."""
    g = client_geometry(display_name, wid)
    left, right, top, bottom = properties(display_name, wid)["frame"]
    return g["X"] - left, g["Y"] - top, g["WIDTH"] + left + right, g["HEIGHT"] + top + bottom


def work_area(display_name):
    """The part of the screen the manager leaves to windows (_NET_WORKAREA of the current desktop):
    x, y, width, height."""
    with connection(display_name) as d:
        area = d.screen().root.get_full_property(d.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
        return tuple(area.value[:4])


def size_hints(display_name, wid):
    """The smallest and the largest size the program allows (WM_NORMAL_HINTS), as (width, height)
    pairs; None where it sets no bound."""
    with connection(display_name) as d:
        hints = d.create_resource_object("window", int(wid)).get_wm_normal_hints()
        has_min = hints.flags & Xutil.PMinSize
        has_max = hints.flags & Xutil.PMaxSize
        return ((hints.min_width, hints.min_height) if has_min else None,
                (hints.max_width, hints.max_height) if has_max else None)


# The Motif hints' bits (_MOTIF_WM_HINTS: flags, functions, decorations, input mode, status).
MOTIF_FUNCTIONS = {"RESIZE": 1 << 1, "MOVE": 1 << 2, "MINIMIZE": 1 << 3, "MAXIMIZE": 1 << 4, "CLOSE": 1 << 5}
MOTIF_DECORATIONS = {"BORDER": 1 << 1, "RESIZEH": 1 << 2, "TITLE": 1 << 3, "MENU": 1 << 4, "MINIMIZE": 1 << 5,
                     "MAXIMIZE": 1 << 6}


def motif_hints(display_name, wid):
    """The functions and decorations a window asks of its frame through the Motif hints, as sets of
    names; None for a part it does not restrict."""
    with connection(display_name) as d:
        atom = d.intern_atom("_MOTIF_WM_HINTS")
        prop = d.create_resource_object("window", int(wid)).get_full_property(atom, atom)
        values = list(prop.value) if prop is not None else [0, 0, 0]

        def names(flag, value, table):
            return {n for n, bit in table.items() if value & bit} if values[0] & flag else None

        return names(1, values[1], MOTIF_FUNCTIONS), names(2, values[2], MOTIF_DECORATIONS)


def legacy_name(display_name, wid, locale, codec):
    """WM_NAME's type and text as a tool in the locale reads it: xprop converts compound text to the
    locale's encoding, which codec decodes."""
    env = dict(os.environ, DISPLAY=display_name, LANG=locale, LC_ALL=locale)
    out = subprocess.run(["xprop", "-id", str(wid), "WM_NAME"], env=env, capture_output=True, check=True,
                         timeout=10).stdout.decode(codec).strip()
    match = re.fullmatch(r'WM_NAME\((\w+)\) = "(.*)"', out)
    return (match.group(1), match.group(2)) if match else out


def settle(display_name):
    """Returns once the manager has handled every event that reached it before the call, such as a
    click, and what it asked of the X server in return, such as the focus.

    The manager handles its events in order. It answers a frame-extents request for a window of our
    own only after what came before; the second answer also covers the focus change it made while
    handling them, whose news reaches it after the first request."""
    with connection(display_name) as d:
        root = d.screen().root
        probe = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        extents = d.intern_atom("_NET_FRAME_EXTENTS")
        for _ in range(2):
            probe.delete_property(extents)
            _send(d, probe, "_NET_REQUEST_FRAME_EXTENTS", [0, 0, 0, 0, 0])
            _wait_property(d, probe, extents)
        probe.destroy()
        d.sync()


def _wait_property(d, window, atom, timeout=10.0):
    deadline = time.monotonic() + timeout
    while window.get_full_property(atom, X.AnyPropertyType) is None:
        if time.monotonic() >= deadline:
            raise AssertionError("the window manager did not answer a frame-extents request")
        time.sleep(0.01)


def is_viewable(display_name, wid):
    with connection(display_name) as d:
        return d.create_resource_object("window", int(wid)).get_attributes().map_state == X.IsViewable


def request_close(display_name, wid):
    """Asks the manager to close a window, as its close control does (_NET_CLOSE_WINDOW)."""
    _send_to_root(display_name, wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, _SOURCE_PAGER, 0, 0, 0])


def _send_to_root(display_name, wid, message, data):
    with connection(display_name) as d:
        _send(d, d.create_resource_object("window", int(wid)), message, data)


def _send(d, window, message, data):
    event = protocol.event.ClientMessage(window=window, client_type=d.intern_atom(message), data=(32, data))
    d.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()


def frame_screenshot(display_name, wid, path, timeout):
    """The window with its frame, as it is on the screen."""
    g = client_geometry(display_name, wid)
    left, right, top, bottom = properties(display_name, wid)["frame"]
    crop = f"{g['WIDTH'] + left + right}x{g['HEIGHT'] + top + bottom}+{g['X'] - left}+{g['Y'] - top}"
    subprocess.run(["import", "-display", display_name, "-window", "root", "-crop", crop, "+repage", str(path)],
                   check=True, timeout=timeout)
    return path
