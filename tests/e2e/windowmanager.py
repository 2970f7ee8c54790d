"""The window manager of the private desktop (openbox) and what it says about each window.

Everything here is read from the X properties that the window manager itself keeps (the client
list, its stacking order, the active window, the actions it allows on a window and the state it
gives it) or from the X window tree, never from what a program says of itself.
"""

import contextlib
import os
import subprocess

from Xlib import X, Xatom, display, error, protocol  # Debian's python3-xlib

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


def is_viewable(display_name, wid):
    with connection(display_name) as d:
        return d.create_resource_object("window", int(wid)).get_attributes().map_state == X.IsViewable


def request_close(display_name, wid):
    """Asks the manager to close a window, as its close control does (_NET_CLOSE_WINDOW)."""
    _send_to_root(display_name, wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, _SOURCE_PAGER, 0, 0, 0])


def _send_to_root(display_name, wid, message, data):
    with connection(display_name) as d:
        root = d.screen().root
        window = d.create_resource_object("window", int(wid))
        event = protocol.event.ClientMessage(window=window, client_type=d.intern_atom(message), data=(32, data))
        root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        d.sync()


def frame_screenshot(display_name, wid, path, timeout):
    """The window with its frame, as it is on the screen."""
    g = client_geometry(display_name, wid)
    left, right, top, bottom = properties(display_name, wid)["frame"]
    crop = f"{g['WIDTH'] + left + right}x{g['HEIGHT'] + top + bottom}+{g['X'] - left}+{g['Y'] - top}"
    subprocess.run(["import", "-display", display_name, "-window", "root", "-crop", crop, "+repage", str(path)],
                   check=True, timeout=timeout)
    return path
