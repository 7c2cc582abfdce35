"""Drives the real desktop program through its accessibility tree.

One `Session` per journey: the accessibility bus, the fake backend and the
program, all started here and ended here by their process ids. Controls are
found by role and accessible name and their place on the screen; they are
clicked, dragged and typed into with pointer and key events that the X
server delivers (the accessibility registry makes them with XTEST), as a
person's mouse and keyboard would. Popup menus, which the toolkit leaves out
of the accessibility tree, are found as windows of their own on the X
server. A few older journeys still press a control through its Action
interface.

The session runs inside a private home, D-Bus session and keyring
(tests/keychain/with-secret-service.sh) on a virtual X server of its own (tests/support/with-xvfb.sh);
run-journey.sh sets that up.
"""

import datetime
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

from screen import pixel_rows, xwd_to_png  # noqa: E402
from xfocus import focus_window_of, popup_windows  # noqa: E402

def daytime_zone(utc_hour):
    """A whole-hour zone in which the hour `utc_hour` of UTC is noon.

    The planner's day turns at 05:00 while the sample data is laid out from
    local midnight, and the fake backend plans its tasks at local noon: a
    journey run between midnight and five would find them on the planner's
    next day. At noon both agree and no day turns during a journey."""
    east = 12 - utc_hour  # hours east of UTC, -11 to 12
    # The Etc zones count the other way round: Etc/GMT-3 is three hours east.
    return "UTC" if east == 0 else "Etc/GMT%+d" % -east


# Every program of the session, and this process's own dates, run in one
# zone; WENDRIL_ACCEPTANCE_TZ chooses another.
os.environ["TZ"] = os.environ.get("WENDRIL_ACCEPTANCE_TZ") or daytime_zone(time.gmtime().tm_hour)
time.tzset()

# The default limit of every wait, in seconds.
WAIT = 20.0

# X key codes of the server's keymap (evdev), for chords.
KEYCODES = {
    "Ctrl": 37, "Shift": 50, "Alt": 64, "Return": 36, "Escape": 9, "Tab": 23, "BackSpace": 22,
    "Up": 111, "Down": 116, "Left": 113, "Right": 114, "Menu": 135,
    "0": 19, "a": 38, "s": 39, "F10": 76, "k": 45, "n": 57, "p": 33, "t": 28, "z": 52, "1": 10, "2": 11, "space": 65,
}

ROLE_NAMES = {
    "push button": pyatspi.ROLE_PUSH_BUTTON,
    "check box": pyatspi.ROLE_CHECK_BOX,
    "text": pyatspi.ROLE_TEXT,
    "entry": pyatspi.ROLE_ENTRY,
    "label": pyatspi.ROLE_LABEL,
    "menu": pyatspi.ROLE_MENU,
    "menu item": pyatspi.ROLE_MENU_ITEM,
    "frame": pyatspi.ROLE_FRAME,
    "filler": pyatspi.ROLE_FILLER,
    "list item": pyatspi.ROLE_LIST_ITEM,
    "spin button": pyatspi.ROLE_SPIN_BUTTON,
    "combo box": pyatspi.ROLE_COMBO_BOX,
}


def wait_until(predicate, what, timeout=WAIT, interval=0.1):
    """The predicate's first true value, asked until `timeout` seconds pass;
    fails the journey naming `what` when it never comes."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except AssertionError:
            raise
        except Exception:  # a node that went away while it was read
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("gave up after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def stays_false(predicate, what, seconds=2.0, interval=0.1):
    """Fails the journey naming `what` if the predicate turns true within
    `seconds`: for what must not show once the window has settled."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if safe(predicate, False):
            raise AssertionError("%s showed" % what)
        time.sleep(interval)


def read_line(pipe, what, timeout=WAIT):
    """One line from a child's output, waiting at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([pipe], [], [], left)[0]:
            raise AssertionError("gave up after %.1f s waiting for %s" % (timeout, what))
        byte = os.read(pipe.fileno(), 1)
        if not byte:
            raise AssertionError("%s: the program ended" % what)
        line += byte
    return line.decode()


def end_process(process, timeout=10.0):
    """Ends one process this session started: SIGTERM, then SIGKILL."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def safe(read, fallback=""):
    try:
        return read()
    except Exception:
        return fallback


def name_of(node):
    return safe(lambda: node.name or "")


def role_of(node):
    return safe(lambda: node.getRole(), None)


def children(node):
    count = safe(lambda: node.childCount, 0)
    for index in range(count):
        child = safe(lambda: node.getChildAtIndex(index), None)
        if child is not None:
            yield child


def walk(node, depth=0, limit=60):
    """Every node under `node`, depth first, `node` included."""
    yield node
    if depth >= limit:
        return
    for child in children(node):
        yield from walk(child, depth + 1, limit)


def is_showing(node):
    states = safe(lambda: node.getState(), None)
    return states is not None and states.contains(pyatspi.STATE_SHOWING)


def text_of(node):
    """The node's text through the Text interface, else its name."""
    text = safe(lambda: node.queryText(), None)
    if text is not None:
        return safe(lambda: text.getText(0, -1), "")
    return name_of(node)


class Session:
    """The programs of one journey, and the means to drive the window."""

    def __init__(self, journey):
        self.journey = journey
        self.out = os.path.join(os.environ["WENDRIL_ACCEPTANCE_OUT"], journey)
        os.makedirs(self.out, exist_ok=True)
        self.home = os.environ["HOME"]
        self.processes = []
        self.bus = None
        self.backend = None
        self.program = None
        self.development = True
        self.app = None
        self.window = None
        self.backend_port = None
        self.model_port = None
        self.backend_lines = []
        self.runs = 0

    # --- setup and teardown -------------------------------------------------

    def start_accessibility_bus(self):
        """The accessibility bus of this session's D-Bus session; the program
        and this driver find it through org.a11y.Bus."""
        self.bus = self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               "at-spi-bus-launcher.log")
        # Asked without activating it: a launcher started by the session bus
        # would not know the display, and could not synthesize input.
        wait_until(lambda: b"true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"], capture_output=True, timeout=5).stdout,
            "the accessibility bus")

    def start_backend(self, first_pull_delay_ms=0, ai_key=""):
        """The fake backend; its requests go to backend-requests.log.
        `ai_key` is the model API key the assistant's configuration hands
        out."""
        self.backend_log = os.path.join(self.out, "backend-requests.log")
        self.backend = self._start([os.environ["WENDRIL_FAKE_BACKEND"], "--log", self.backend_log,
                                    "--first-pull-delay", str(first_pull_delay_ms), "--ai-key", ai_key],
                                   "backend.stderr", stdout=subprocess.PIPE)
        self.backend_port = self._port_of(self.backend, "the fake backend")
        os.set_blocking(self.backend.stdout.fileno(), False)

    def start_model(self):
        """The fake model API, which the program is then pointed at; its
        requests go to model-requests.log."""
        self.model_log = os.path.join(self.out, "model-requests.log")
        model = self._start([os.environ["WENDRIL_FAKE_MODEL"], "--log", self.model_log], "model.stderr",
                            stdout=subprocess.PIPE)
        self.model_port = self._port_of(model, "the fake model")

    def model_requests(self):
        if not os.path.exists(self.model_log):
            return []
        with open(self.model_log, encoding="utf-8", errors="replace") as log:
            return log.read().splitlines()

    @staticmethod
    def _port_of(process, what):
        line = read_line(process.stdout, what + "'s port").strip()
        if not line.startswith("port "):
            raise AssertionError("%s did not start: %r" % (what, line))
        return int(line.split()[1])

    def backend_output(self):
        """Lines the fake backend printed since it started ("link …")."""
        chunk = safe(lambda: self.backend.stdout.read(), None)
        if chunk:
            self.backend_lines.extend(chunk.decode().splitlines())
        return self.backend_lines

    def backend_requests(self):
        with open(self.backend_log, encoding="utf-8", errors="replace") as log:
            return log.read().splitlines()

    def environment(self, development):
        environment = dict(os.environ)
        environment["API_BASE_URL"] = "http://127.0.0.1:%d" % self.backend_port
        environment.pop("MODEL_API_BASE_URL", None)
        if self.model_port is not None:
            environment["MODEL_API_BASE_URL"] = "http://127.0.0.1:%d" % self.model_port
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        environment["QT_QPA_PLATFORM"] = "xcb"
        environment["WENDRIL_REDUCE_MOTION"] = "1"
        for name in ("WENDRIL_ENVIRONMENT", "WENDRIL_SEED_TOKEN", "QT_ACCESSIBILITY"):
            environment.pop(name, None)
        if development:
            environment["WENDRIL_ENVIRONMENT"] = "development"
            environment["WENDRIL_SEED_TOKEN"] = "amber-otter-fig-sun"
        return environment

    def preferences_path(self, development):
        bundle = "com.wendril.deskapp.dev" if development else "com.wendril.deskapp"
        folder = os.environ.get("XDG_CONFIG_HOME", os.path.join(self.home, ".config"))
        return os.path.join(folder, bundle + ".json")

    def read_preferences(self):
        """The program's stored choices as it last wrote them."""
        with open(self.preferences_path(self.development), encoding="utf-8") as file:
            return json.load(file)

    def write_preferences(self, development, assistant, preferences_set=None):
        """The assistant on or off, as the user last left it in the settings,
        and any other stored choices the journey starts from."""
        path = self.preferences_path(development)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        preferences = {}
        if os.path.exists(path):
            with open(path, encoding="utf-8") as existing:
                preferences = json.load(existing)
        preferences["settings.pemmoEnabled"] = assistant
        for key, value in self.review_dates().items():
            preferences.setdefault(key, value)
        preferences.update(preferences_set or {})
        with open(path, "w", encoding="utf-8") as file:
            json.dump(preferences, file)

    def review_dates(self):
        """The goal review window of the latest review date, dismissed.

        The default review dates (31 December, 1 August) open a window that
        the day page and the goals panel show for days after each; a journey
        would meet another day page in those weeks than in the rest of the
        year. Stored as the program keeps a window the user dismissed, the
        dates themselves as the user never changed them. A journey's own
        choices win."""
        today = datetime.date.today()
        latest, slot = max((datetime.date(year, month, day), slot)
                           for year in (today.year - 1, today.year)
                           for slot, (month, day) in enumerate(((12, 31), (8, 1)))
                           if datetime.date(year, month, day) <= today)
        # Seconds from 2001-01-01 00:00 UTC to the review day's local midnight.
        opened = time.mktime(latest.timetuple()) - 978307200
        record = {"openedOn": opened, "dismissed": True, "finished": False, "slot": slot}
        return {"settings.goalReview.windows": json.dumps({"records": {latest.isoformat(): record}})}

    def start_program(self, development=True, seed=True, arguments=(), assistant=False, preferences=None):
        """The desktop program; returns its application node once its window
        is in the accessibility tree. The assistant stays off unless asked
        for: nothing is asked of a model. `preferences` are stored choices
        written before the launch."""
        self.development = development
        self.write_preferences(development, assistant, preferences)
        command = [os.environ["WENDRIL_BINARY"]]
        if seed:
            command.append("--seed-data")
        command.extend(arguments)
        self.runs += 1
        self.program = self._start(command, "wendril-%d.log" % self.runs, env=self.environment(development))
        self.app = wait_until(self._find_application, "the program in the accessibility tree", timeout=40)
        self.window = wait_until(lambda: self._first_showing_frame(), "the program's window", timeout=40)
        self.activate()
        return self.app

    def stop_program(self):
        """Ends the program as the desktop does (SIGTERM) and waits for it."""
        if self.program is not None:
            end_process(self.program, timeout=20)
            code = self.program.returncode
            self.processes.remove(self.program)
            self.program = None
            return code
        return None

    def open_link(self, link):
        """Opens a link as the desktop would: a second program with the link,
        which hands it to the running one and exits."""
        second = subprocess.run([os.environ["WENDRIL_BINARY"], link], env=self.environment(self.development),
                                capture_output=True, timeout=WAIT)
        if second.returncode != 0:
            raise AssertionError("the second program failed (%d): %s" % (second.returncode, second.stderr))

    def keep_evidence(self):
        """After a failure: the screen as the virtual X server holds it, and
        the accessibility tree."""
        screen_folder = os.environ.get("WENDRIL_ACCEPTANCE_SCREEN")
        if screen_folder:
            screen = os.path.join(screen_folder, "Xvfb_screen0")
            if os.path.exists(screen):
                kept = os.path.join(self.out, "screen.xwd")
                shutil.copyfile(screen, kept)
                try:
                    xwd_to_png(kept, os.path.join(self.out, "screen.png"))
                    os.remove(kept)
                except (OSError, ValueError) as error:
                    print("The screen stays in XWD format: %s" % error, file=sys.stderr)
        if self.app is not None:
            with open(os.path.join(self.out, "accessibility-tree.txt"), "w", encoding="utf-8") as dump:
                for node, depth in self._walk_with_depth(self.app):
                    dump.write("%s%s %r%s\n" % ("  " * depth, safe(lambda: node.getRoleName(), "?"),
                                                 name_of(node), "" if is_showing(node) else " (hidden)"))

    def screen_rows(self, top, bottom, left, right):
        """The screen's pixels in that box, as the virtual X server holds
        them now (rows of (r, g, b))."""
        return pixel_rows(os.path.join(os.environ["WENDRIL_ACCEPTANCE_SCREEN"], "Xvfb_screen0"),
                          top, bottom, left, right)

    def close(self):
        for process in reversed(list(self.processes)):
            end_process(process)
        self.processes.clear()

    def _start(self, command, log_name, stdout=None, env=None):
        log = open(os.path.join(self.out, log_name), "wb")
        process = subprocess.Popen(command, stdout=stdout if stdout is not None else log, stderr=log,
                                   stdin=subprocess.DEVNULL, env=env)
        log.close()
        self.processes.append(process)
        return process

    def _find_application(self):
        pid = self.program.pid
        if self.program.poll() is not None:
            raise AssertionError("the program ended early with status %d" % self.program.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if safe(lambda: app.get_process_id(), -1) == pid:
                return app
        return None

    def _first_showing_frame(self):
        for child in children(self.app):
            if role_of(child) in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) and is_showing(child):
                return child
        return None

    def _walk_with_depth(self, node, depth=0):
        yield node, depth
        if depth < 60:
            for child in children(node):
                yield from self._walk_with_depth(child, depth + 1)

    # --- finding ------------------------------------------------------------

    def find_all(self, role=None, name=None, contains=None, root=None, showing=True):
        """Nodes under the application (or `root`) with that role and exact
        name (or a name containing `contains`), shown ones only by default."""
        role_value = ROLE_NAMES.get(role, role) if isinstance(role, str) else role
        # A "push button" is any button a press acts on: a choice among
        # several (a page row, a task row, heard "selected" or not) reads as
        # a radio button.
        roles = {role_value}
        if role == "push button":
            roles.add(pyatspi.ROLE_RADIO_BUTTON)
        found = []
        for node in walk(root or self.app):
            if role_value is not None and role_of(node) not in roles:
                continue
            node_name = name_of(node)
            if name is not None and node_name != name:
                continue
            if contains is not None and contains not in node_name:
                continue
            if showing and not is_showing(node):
                continue
            found.append(node)
        return found

    def find(self, role=None, name=None, contains=None, root=None, showing=True):
        nodes = self.find_all(role, name, contains, root, showing)
        return nodes[0] if nodes else None

    def wait_for(self, role=None, name=None, contains=None, root=None, timeout=WAIT, showing=True):
        description = "%s %r" % (role or "a node", name if name is not None else contains)
        return wait_until(lambda: self.find(role, name, contains, root, showing), description, timeout)

    def do_action(self, node, name="Press"):
        """Runs the node's named action (case-insensitive) through the Action
        interface."""
        action = node.queryAction()
        names = [action.getName(index) for index in range(action.nActions)]
        for index, action_name in enumerate(names):
            if action_name.lower() == name.lower():
                if not action.doAction(index):
                    raise AssertionError("the %r action of %r was refused" % (name, name_of(node)))
                return
        raise AssertionError("%r has no %r action, only %r" % (name_of(node), name, names))

    def center(self, node):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, node):
        x, y = self.center(node)
        Atspi.generate_mouse_event(x, y, "b1c")
        self.settle()

    def open_popup_menu(self, node):
        """Clicks `node` and returns the geometry (x, y, width, height) of the
        popup menu window it opened."""
        before = {window for window, *_ in popup_windows()}
        self.click(node)

        def opened():
            fresh = [geometry for window, *geometry in popup_windows() if window not in before]
            return fresh[-1] if fresh else None
        return wait_until(opened, "the menu of %r" % name_of(node))

    def click_menu_item(self, menu, index, count):
        """Clicks the `index`-th of the `count` equally tall items of a popup
        menu window (geometry from `open_popup_menu`), where the X server
        shows it."""
        x, y, width, height = menu
        self.click_at(x + width // 2, y + height * (2 * index + 1) // (2 * count))

    def drag(self, node, x, y, steps=12, holding=None):
        """Presses on the middle of `node`, moves the pointer to the point in
        steps, as a hand does, and releases it there; `holding` runs while
        the button is still down."""
        start_x, start_y = self.center(node)
        Atspi.generate_mouse_event(start_x, start_y, "abs")
        self.settle(0.05)
        Atspi.generate_mouse_event(start_x, start_y, "b1p")
        self.settle(0.05)
        for step in range(1, steps + 1):
            Atspi.generate_mouse_event(start_x + (x - start_x) * step // steps,
                                       start_y + (y - start_y) * step // steps, "abs")
            self.settle(0.03)
        # A last move where the pointer rests, so the drop line settles there.
        Atspi.generate_mouse_event(x, y, "abs")
        self.settle(0.2)
        if holding is not None:
            holding()
        Atspi.generate_mouse_event(x, y, "b1r")
        self.settle()

    def click_at(self, x, y):
        """The pointer moved to the point, then a click there: a popup takes
        the click only once the pointer has entered it."""
        Atspi.generate_mouse_event(x, y, "abs")
        self.settle(0.05)
        Atspi.generate_mouse_event(x, y, "b1c")
        self.settle()

    def activate(self):
        """The window active, as a window manager would make it."""
        wait_until(lambda: focus_window_of(self.program.pid), "the program's X window")
        wait_until(lambda: safe(lambda: self.window.getState().contains(pyatspi.STATE_ACTIVE), False),
                   "the window to become active")

    def type_text(self, text):
        Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
        self.settle()

    def chord(self, *keys):
        """Presses the keys in order and releases them in reverse: ("Ctrl",
        "n") is Ctrl+N."""
        codes = [KEYCODES[key] for key in keys]
        for code in codes:
            Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
        for code in reversed(codes):
            Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)
        self.settle()

    def key(self, name):
        self.chord(name)

    def settle(self, seconds=0.15):
        time.sleep(seconds)
