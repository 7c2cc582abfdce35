"""The scheme switch, half of it: the gallery's stops in one world, each
grabbed as it shows in the scheme the program started in, then switched to
the other scheme while it is shown (its menu or popover still open) and
grabbed again, then switched back before the next stop.

    schemes.py <way> <scheme>

`way` is how the scheme changes: "settings", the Appearance tiles of the
settings window (which stays open, off the screen while the main window's
stops are shown), or "portal", the desktop's settings portal with
Appearance on Auto: a portal of the test's own on the private D-Bus session
(fake_portal.py). The pictures go to WENDRIL_GALLERY_OUT as
<stop>~<scheme>~started.png and <stop>~<other>~switched.png (each with a
second picture a moment later, "-again", and what was noted beside it: the
focused text field, the named animations shown, the texts that tell the
time); compare_schemes.py sets each switched picture beside the other run's
started one.
"""

import ctypes
import json
import os
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gallery  # noqa: E402  (starts the run's own X server)
from gallery import SCREEN, FRAME_BUFFER, OUT, Gallery, GallerySession  # noqa: E402

import driver  # noqa: E402
from driver import end_process, read_line, wait_until  # noqa: E402
from screen import xwd_to_png  # noqa: E402
import compare_schemes  # noqa: E402
from moving_parts import ANIMATIONS, CLOCK_STOPS, clock_texts, focused_field  # noqa: E402
import xfocus  # noqa: E402
from xfocus import _x11, _top_level_windows, _pid_of, _WindowAttributes, _IS_VIEWABLE  # noqa: E402

from gi.repository import Atspi  # noqa: E402

_x11.XMoveWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]

driver.KEYCODES.setdefault("Delete", 119)

OTHER = {"light": "dark", "dark": "light"}
PORTAL_VALUE = {"dark": 1, "light": 2}
# Where the settings window stands while its own sections are shown, and
# while the main window's stops are (off the screen).
SETTINGS_SHOWN = (440, 110)
SETTINGS_AWAY = (SCREEN[0] + 200, 0)
def program_windows(pid):
    """The program's shown framed top-level windows as {title: X window}."""
    display = _x11.XOpenDisplay(None)
    if not display:
        return {}
    try:
        pid_atom = _x11.XInternAtom(display, b"_NET_WM_PID", 1)
        found = {}
        for window in _top_level_windows(display):
            attributes = _WindowAttributes()
            if not _x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != _IS_VIEWABLE or attributes.override_redirect:
                continue
            if _pid_of(display, window, pid_atom) != pid:
                continue
            name = ctypes.c_char_p()
            if _x11.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
                found[name.value.decode("utf-8", "replace")] = window
                _x11.XFree(name)
        return found
    finally:
        _x11.XCloseDisplay(display)


def with_display(act):
    display = _x11.XOpenDisplay(None)
    try:
        act(display)
        _x11.XFlush(display)
    finally:
        _x11.XCloseDisplay(display)


class SchemeSession(GallerySession):
    """The gallery's session, started in its scheme (or on Auto, the portal
    saying the scheme); its main window is the one made active."""

    def __init__(self, way, scheme):
        super().__init__(scheme)
        self.journey = "schemes-%s-%s" % (way, scheme)
        self.out = os.path.join(os.environ["WENDRIL_ACCEPTANCE_OUT"], self.journey)
        os.makedirs(self.out, exist_ok=True)
        self.way = way

    def stored_choices(self):
        choices = super().stored_choices()
        if self.way == "portal":
            choices["appearance"] = "auto"
        return choices

    def main_window(self):
        for title, window in program_windows(self.program.pid).items():
            if title != "Settings":
                return window
        return None

    def activate(self):
        """The main window active, never the settings window beside it."""
        def focus():
            window = self.main_window()
            if window is None:
                return False
            with_display(lambda display: (_x11.XRaiseWindow(display, window),
                                          _x11.XSetInputFocus(display, window, 2, 0)))
            return True
        wait_until(focus, "the program's main X window")
        wait_until(lambda: driver.safe(lambda: self.window.getState().contains(driver.pyatspi.STATE_ACTIVE), False),
                   "the window to become active")

    def find_all(self, role=None, name=None, contains=None, root=None, showing=True):
        """The main window's nodes first: the settings window stays open."""
        if root is not None:
            return super().find_all(role, name, contains, root, showing)
        found = super().find_all(role, name, contains, self.window, showing)
        for frame in driver.children(self.app):
            if frame != self.window:
                found.extend(super().find_all(role, name, contains, frame, showing))
        return found


class SchemeSwitch(Gallery):
    # The sample as the other stops found it.
    changes_the_sample = False

    def __init__(self, way, scheme):
        super().__init__(scheme)
        self.way = way
        self.session = SchemeSession(way, scheme)
        self.portal = None
        self.shown_scheme = scheme
        # Where a stop holds the pointer; none parks it in the corner.
        self.pointer = None
        # The settings window's Appearance tiles, and whether it is off the
        # screen, while it stays open.
        self.tiles = {}
        self.away = False
        # A drag still held when a stop ends.
        self.holding = None

    # --- the program --------------------------------------------------------

    def start(self):
        s = self.session
        if self.way == "portal":
            log = open(os.path.join(s.out, "portal.stderr"), "wb")
            self.portal = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_portal.py"),
                                            str(PORTAL_VALUE[self.scheme])],
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
            log.close()
            if read_line(self.portal.stdout, "the fake portal").strip() != "ready":
                raise AssertionError("the fake portal did not start")
        super().start()
        if self.way == "settings":
            self.open_settings()

    def stop(self):
        super().stop()
        if self.portal is not None:
            self.portal.stdin.close()
            end_process(self.portal)

    # --- the settings window ------------------------------------------------

    def settings_window(self):
        return program_windows(self.session.program.pid).get("Settings")

    def place_settings(self, where):
        window = self.settings_window()
        with_display(lambda display: _x11.XMoveWindow(display, window, *where))
        frame = self.settings_frame()

        def placed():
            extents = frame.queryComponent().getExtents(driver.pyatspi.DESKTOP_COORDS)
            return abs(extents.x - where[0]) < 40 and abs(extents.y - where[1]) < 60
        wait_until(placed, "the settings window at %r" % (where,))

    def settings_frame(self):
        return wait_until(lambda: next((node for node in driver.children(self.session.app)
                                        if driver.name_of(node) == "Settings" and driver.is_showing(node)), None),
                          "the settings window")

    def open_settings(self):
        """The settings window open beside the main one, off the screen, and
        the main window active again."""
        s = self.session
        if self.settings_window() is None:
            self.tiles = {}
            self.away = False
            s.chord("Ctrl", "comma")
            wait_until(self.settings_window, "the settings window")
            s.wait_for(role="push button", name="General section", root=self.settings_frame())
        if not self.away:
            self.place_settings(SETTINGS_AWAY)
            self.away = True
        s.activate()

    # --- the switch ---------------------------------------------------------

    def switch_to(self, scheme):
        s = self.session
        if self.way == "portal":
            self.portal.stdin.write(("color-scheme %d\n" % PORTAL_VALUE[scheme]).encode())
            self.portal.stdin.flush()
            if read_line(self.portal.stdout, "the portal's change").strip() != "changed %d" % PORTAL_VALUE[scheme]:
                raise AssertionError("the fake portal did not change")
        else:
            # The tile's own action, as assistive technology presses it: a
            # click in another window would close the menu that is open.
            # The tiles stay the same while the window stays open.
            if scheme not in self.tiles:
                self.tiles[scheme] = s.wait_for(role="push button", name=scheme.capitalize(),
                                                root=self.settings_frame(), showing=False)
            # Switched back afterwards whatever the answer: a program busy
            # redrawing may answer the action late, having taken it.
            self.shown_scheme = scheme
            action = self.tiles[scheme].queryAction()
            names = [action.getName(index).lower() for index in range(action.nActions)]
            driver.safe(lambda: action.doAction(names.index("press")), False)
            wait_until(lambda: s.read_preferences().get("appearance") == scheme, "the stored appearance %s" % scheme)
        self.shown_scheme = scheme

    # --- pictures -----------------------------------------------------------

    def grab(self, name, scheme, how, settle):
        """The screen, then again a moment later: what changes between the
        two moves by itself (a current event's breathing dot, a caret) and
        is left out of the comparison. The pointer rests in the screen's
        corner, unless a stop holds it over a control (a tooltip)."""
        if self.holding is None:
            Atspi.generate_mouse_event(*(self.pointer or (SCREEN[0] - 1, SCREEN[1] - 1)), "abs")
        time.sleep(settle)
        self.write_notes(name, os.path.join(OUT, "%s~%s~%s.json" % (name, scheme, how)))
        screen = os.path.join(FRAME_BUFFER, "Xvfb_screen0")
        xwd_to_png(screen, os.path.join(OUT, "%s~%s~%s.png" % (name, scheme, how)))
        time.sleep(0.3)
        xwd_to_png(screen, os.path.join(OUT, "%s~%s~%s-again.png" % (name, scheme, how)))

    def write_notes(self, name, path):
        """What the comparison leaves out of this picture: the focused text
        field (its caret), the stop's named animations, and the texts that
        tell the time."""
        notes = {"focused": driver.safe(lambda: focused_field(self.session), None), "animations": {}, "clock": []}
        for animation, finder in ANIMATIONS.items():
            for index, box in enumerate(driver.safe(lambda: finder(self.session), None) or []):
                notes["animations"]["%s %d" % (animation, index + 1)] = box
        if self.holding is not None:
            # The toolkit shows a drag's picture as it was when the drag
            # began (no program can draw it again while the drag runs): it
            # hangs from the pointer by its leading middle.
            x, y = self.holding
            notes["animations"]["a drag's picture"] = [x - 24, y - 24, x + 400, y + 24]
        if name in CLOCK_STOPS:
            notes["clock"] = clock_texts(self.session)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(notes, file)

    def step(self, name, action, lasts=None, again=None):
        """`lasts`, where what the step shows goes by itself (a toast's
        seconds): whether it still shows after both pictures; where it no
        longer does (a slow machine), `again` takes the step back and both
        pictures are taken anew, from the scheme it started in."""
        only = os.environ.get("WENDRIL_GALLERY_ONLY", "").split()
        if only and name not in only:
            return
        other = OTHER[self.scheme]
        try:
            for attempt in range(3):
                action()
                self.grab(name, self.scheme, "started", 0.6)
                self.switch_to(other)
                self.grab(name, other, "switched", 0.8)
                if lasts is None or lasts():
                    break
                if attempt == 2:
                    raise AssertionError("%s went before its pictures were taken, three times" % name)
                self.switch_to(self.scheme)
                time.sleep(0.4)
                again()
        except Exception:
            self.missed.append(name)
            print("%s (%s, %s): %s" % (name, self.way, self.scheme, traceback.format_exc()), file=sys.stderr)
            self.session.keep_evidence()
        finally:
            try:
                if self.shown_scheme != self.scheme:
                    self.switch_to(self.scheme)
                    time.sleep(0.4)
            except Exception:
                self.missed.append(name + " (switching back)")
                traceback.print_exc()
            self.pointer = None
            self.back_to_rest()

    def back_to_rest(self):
        if self.holding is not None:
            # Escape ends the drag where it is; the button comes up after.
            self.session.key("Escape")
            Atspi.generate_mouse_event(*self.holding, "b1r")
            self.holding = None
            time.sleep(0.3)
        super().back_to_rest()
        if self.way == "settings":
            self.open_settings()

    def settings(self, section, popup=None):
        """A settings section, the settings window brought onto the screen."""
        shown = super().settings(section, popup)

        def go():
            if self.way == "settings":
                if self.settings_window() is None:
                    self.open_settings()
                self.place_settings(SETTINGS_SHOWN)
                self.away = False
                window = self.settings_window()
                with_display(lambda display: (_x11.XRaiseWindow(display, window),
                                              _x11.XSetInputFocus(display, window, 2, 0)))
                time.sleep(0.3)
            shown()
        return go

    # --- the stops the gallery leaves out -------------------------------------

    def detail_actions_menu(self):
        s = self.session
        s.chord("Ctrl", "2")
        self.select("Review client proposal")
        target = s.wait_for(role="push button", name="Task actions menu")
        x, y = s.center(target)
        Atspi.generate_mouse_event(x, y, "b1c")
        time.sleep(0.8)
        wait_until(xfocus.popup_windows, "the task actions menu")

    def tooltip(self):
        """The pointer held over the toolbar's New Task button."""
        s = self.session
        s.chord("Ctrl", "2")
        s.wait_for(role="push button", contains="DAILY BIG 3")
        target = s.wait_for(role="push button", name="Add task on this day")
        self.pointer = s.center(target)
        Atspi.generate_mouse_event(*self.pointer, "abs")
        time.sleep(0.8)

    def toast(self):
        """A task moved to the Trash with Ctrl+Delete: the toast with Undo."""
        s = self.session
        s.chord("Ctrl", "2")
        self.select("Morning run — 5K")
        s.activate()
        s.chord("Ctrl", "Delete")
        s.wait_for(contains="Moved to Trash")

    def toast_shows(self):
        return self.session.find(contains="Moved to Trash") is not None

    def untrash(self):
        """The task the toast step moved to the Trash back where it was."""
        s = self.session
        s.activate()
        s.chord("Ctrl", "z")
        s.wait_for(contains="Morning run — 5K")

    def connectors(self):
        """Power Mode on, the Connectors' catalog with its Coming soon badge."""
        self.settings("Pemmo section")()
        s = self.session
        pyatspi = driver.pyatspi
        switch = wait_until(lambda: next((node for node in s.find_all(name="Power Mode", showing=False)
                                          if driver.role_of(node) in (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                                                                      pyatspi.ROLE_PUSH_BUTTON)), None),
                            "the Power Mode switch")
        if not switch.getState().contains(pyatspi.STATE_CHECKED):
            s.click(switch)
        badge = s.wait_for(contains="coming soon", showing=False)
        # The badge scrolled into the settings window's view: the
        # Connectors group is far below the section's top.
        frame = self.settings_frame().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for _ in range(60):
            extents = badge.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if frame.y + 40 < extents.y < frame.y + frame.height - 80:
                break
            Atspi.generate_mouse_event(frame.x + frame.width // 2 + 100, frame.y + frame.height // 2, "abs")
            Atspi.generate_mouse_event(frame.x + frame.width // 2 + 100, frame.y + frame.height // 2, "b5c")
            time.sleep(0.1)
        else:
            raise AssertionError("the Coming soon badge never came into view")
        time.sleep(0.6)

    def sidebar_menu(self, label):
        """A sidebar row's menu, opened by a right-click with the pointer
        resting on the row (whose hover the open menu keeps)."""
        def go():
            s = self.session
            s.chord("Ctrl", "2")
            row = s.wait_for(role="push button", contains=label)
            x, y = s.center(row)
            extents = row.queryComponent().getExtents(driver.pyatspi.DESKTOP_COORDS)
            # A spot of the row clear of its text, read before and after the
            # pointer comes: the menu opens once the row shows its hover.
            spot = (extents.x + extents.width - 3, y)
            rest = self.pixel(spot)
            self.pointer = (x, y)
            Atspi.generate_mouse_event(x + 20, y, "abs")
            time.sleep(0.2)
            Atspi.generate_mouse_event(x, y, "abs")
            wait_until(lambda: self.pixel(spot) != rest, "the hover of the row %s" % label)
            Atspi.generate_mouse_event(x, y, "b3p")
            Atspi.generate_mouse_event(x, y, "b3r")
            wait_until(xfocus.popup_windows, "the menu of %s" % label)
            time.sleep(0.6)
        return go

    def command_bar_results(self):
        """The command bar with what a search finds."""
        s = self.session
        s.chord("Ctrl", "k")
        s.wait_for(role="text", name="Search")
        s.type_text("review")
        s.wait_for(contains="Review client proposal", root=s.window)
        time.sleep(0.6)

    def model_menu(self):
        """The assistant's model menu, opened with a click on its pill (Power
        Mode, which the connectors' stop turned on, shows the pill)."""
        s = self.session
        s.chord("Ctrl", "2")
        s.wait_for(role="push button", contains="DAILY BIG 3")
        if s.find(role="text", name="Message") is None:
            s.chord("Ctrl", "t")
        s.wait_for(role="text", name="Message")
        pill = s.wait_for(role="push button", contains="Model: ")
        before = {window for window, *_ in xfocus.popup_windows()}
        x, y = s.center(pill)
        Atspi.generate_mouse_event(x, y, "b1c")
        wait_until(lambda: [window for window, *_ in xfocus.popup_windows() if window not in before], "the model menu")
        time.sleep(0.6)

    def drag_over_a_day(self):
        """An Upcoming task held in a drag over the next day: the day lights
        as the drop's band, and stays lit through the switch."""
        s = self.session
        s.chord("Ctrl", "4")
        s.wait_for(role="filler", name="Upcoming")
        # Planned for tomorrow in the sample: held over a later day.
        rows = [self.row("Prepare sprint retro")]
        start_x, start_y = s.center(rows[0])
        target = (start_x, start_y + 140)
        Atspi.generate_mouse_event(start_x, start_y, "abs")
        time.sleep(0.1)
        Atspi.generate_mouse_event(start_x, start_y, "b1p")
        self.holding = target
        for step in range(1, 13):
            Atspi.generate_mouse_event(start_x + (target[0] - start_x) * step // 12,
                                       start_y + (target[1] - start_y) * step // 12, "abs")
            time.sleep(0.05)
        Atspi.generate_mouse_event(*target, "abs")
        time.sleep(0.8)

    def sign_in(self):
        """Logged out from the Account section: the sign-in screen. The
        settings window closes with the session, so only the desktop's
        portal switches the scheme here."""
        self.settings("Account section")()
        s = self.session
        settings = self.settings_frame()
        log_out = s.wait_for(role="push button", name="Log out", root=settings)
        s.click(log_out)

        def confirm():
            answers = s.find_all(role="push button", name="Log out") + s.find_all(role="push button", name="Log Out Anyway")
            return next((node for node in answers if node != log_out), None)
        s.click(wait_until(confirm, "the question before logging out"))
        s.wait_for(role="text", name="Email")
        s.activate()
        time.sleep(0.6)

    def run(self):
        super().run()
        self.step("menu-detail-actions", self.detail_actions_menu)
        self.step("tooltip-new-task", self.tooltip)
        self.step("menu-sidebar-pillar", self.sidebar_menu("Work"))
        self.step("menu-sidebar-project", self.sidebar_menu("Wendril App,"))
        self.step("command-bar-results", self.command_bar_results)
        self.step("settings-connectors", self.connectors)
        self.step("menu-model", self.model_menu)
        self.step("drag-over-a-day", self.drag_over_a_day)
        # It moves a task of the sample to the Trash. Its toast lives eight
        # seconds: through the portal the switch and both pictures fit in
        # them; through the settings window, whose tree the notes walk too,
        # they no longer do, and the toast is gone before its second picture.
        if self.way == "portal":
            self.step("toast-moved-to-trash", self.toast, lasts=self.toast_shows, again=self.untrash)
        # Last: the program is signed out after it.
        if self.way == "portal":
            self.step("screen-sign-in", self.sign_in)


def main():
    way, scheme = sys.argv[1], sys.argv[2]
    switch = SchemeSwitch(way, scheme)
    started = time.time()
    switch.run_whole()
    print("%s from %s: %.0f s" % (way, scheme, time.time() - started), file=sys.stderr)
    if switch.missed:
        print("Not reached (%s, started %s): %s" % (way, scheme, ", ".join(switch.missed)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
