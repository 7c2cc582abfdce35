"""Gives the program's window the X input focus, and finds the program's
popup windows on the screen.

A desktop's window manager activates a window when it appears; the virtual X
server of the journeys runs none, so the driver does that one step itself
(XSetInputFocus on the top-level window that carries the program's process
id), with libX11 through ctypes.
"""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

# libX11's own handler of a protocol error ends the process, which leaves the
# run's X server, Orca and program behind; a request that fails (a window
# gone between finding it and focusing it) is only one that did nothing.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, error: 0)
_x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XSetErrorHandler(_ignore_x_errors)



class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]

_IS_VIEWABLE = 2
_XA_CARDINAL = 6
_REVERT_TO_PARENT = 2
_CURRENT_TIME = 0


def _pid_of(display, window, pid_atom):
    actual_type = ctypes.c_ulong()
    actual_format = ctypes.c_int()
    count = ctypes.c_ulong()
    after = ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = _x11.XGetWindowProperty(display, window, pid_atom, 0, 1, 0, _XA_CARDINAL, ctypes.byref(actual_type),
                                     ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    try:
        if count.value < 1 or actual_format.value != 32:
            return None
        return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
    finally:
        _x11.XFree(data)


def _top_level_windows(display):
    root = _x11.XDefaultRootWindow(display)
    root_return = ctypes.c_ulong()
    parent_return = ctypes.c_ulong()
    windows = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not _x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent_return),
                           ctypes.byref(windows), ctypes.byref(count)):
        return []
    try:
        return [windows[index] for index in range(count.value)]
    finally:
        if windows:
            _x11.XFree(windows)


def _viewable_windows(unframed_only):
    """The viewable top-level windows, bottom-most first, as (window, x, y,
    width, height); with `unframed_only`, only those no window manager
    would frame (override-redirect)."""
    display = _x11.XOpenDisplay(None)
    if not display:
        return []
    try:
        shown = []
        for window in _top_level_windows(display):
            attributes = _WindowAttributes()
            if not _x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state == _IS_VIEWABLE and (attributes.override_redirect or not unframed_only):
                shown.append((window, attributes.x, attributes.y, attributes.width, attributes.height))
        return shown
    finally:
        _x11.XCloseDisplay(display)


def popup_windows():
    """The shown top-level windows that no window manager would frame (menus,
    popovers, tooltips), bottom-most first, as (window, x, y, width, height).
    A toolkit's popup menu is a window of its own that the accessibility
    tree does not list; the X server still knows where it is."""
    return _viewable_windows(True)


def focus_window_of(pid):
    """Focuses and raises the top-level windows of the process; true when it
    found one."""
    display = _x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        pid_atom = _x11.XInternAtom(display, b"_NET_WM_PID", 1)
        if not pid_atom:
            return False
        found = None
        # Top-most last: the last match is the window on top. A window not
        # shown (a menu the program hid, a popup not open now) cannot take
        # the focus: X answers BadMatch, which ends this process.
        for window in _top_level_windows(display):
            attributes = _WindowAttributes()
            if not _x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != _IS_VIEWABLE or attributes.override_redirect:
                continue
            if _pid_of(display, window, pid_atom) == pid:
                found = window
        if found is None:
            return False
        _x11.XRaiseWindow(display, found)
        _x11.XSetInputFocus(display, found, _REVERT_TO_PARENT, _CURRENT_TIME)
        _x11.XFlush(display)
        return True
    finally:
        _x11.XCloseDisplay(display)


def shown_windows():
    """Every shown top-level window, bottom-most first, as (x, y, width,
    height): the order the X server stacks them in, which the accessibility
    tree does not tell (it lists windows in the order they were made)."""
    return [tuple(geometry) for _, *geometry in _viewable_windows(False)]
