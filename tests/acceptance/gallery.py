"""The screen gallery: the real desktop program on the sample data, its whole
screen grabbed from the X server on every sidebar page, with each panel,
picker, sheet and settings section open, in light and dark.

The grab is the virtual X server's own frame buffer (Xvfb -fbdir, an XWD
file): what a monitor would show. Reading the root window instead (xwd -root,
import -window root) leaves windows of another depth undefined, and Xvfb
draws the program's translucent popovers and menus there as black boxes.

The pictures are for looking at: the program is driven as the acceptance
journeys drive it (accessibility tree, keys), and a shot that cannot be
reached is named at the end and fails the run. run-gallery.sh gives it a
private home, D-Bus session and keyring; the virtual X server is started
here, on a display number of its own (Xvfb -displayfd), with no window or
compositing manager.
"""

import datetime
import json
import os
import subprocess
import sys
import time
import traceback
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

SCREEN = (1440, 900)
OUT = os.environ["WENDRIL_GALLERY_OUT"]
FRAME_BUFFER = os.path.join(os.environ["HOME"], "frame-buffer")


def start_x_server():
    """Xvfb on the first free display, which it names on a pipe; its frame
    buffer is kept in a file under HOME."""
    os.makedirs(FRAME_BUFFER, exist_ok=True)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
                               "-nolisten", "tcp", "-noreset", "-fbdir", FRAME_BUFFER], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        byte = os.read(read_end, 1)
        if not byte:
            raise SystemExit("Xvfb ended before naming its display")
        number += byte
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


X_SERVER = start_x_server()

import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

import driver  # noqa: E402
from driver import Session, end_process, name_of, text_of, wait_until  # noqa: E402
from screen import xwd_to_png  # noqa: E402
from walk import walk_faults  # noqa: E402
import compare_schemes  # noqa: E402
from journeys import OutsideAgent  # noqa: E402
import moving_parts  # noqa: E402
import xfocus  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

# More keys of the server's keymap (evdev) than the journeys need.
driver.KEYCODES.update({
    "1": 10, "2": 11, "3": 12, "4": 13, "5": 14, "7": 16, "8": 17, "9": 18, "0": 19, "comma": 59, "slash": 61,
    "backslash": 51, "period": 60,
})


# WENDRIL_GALLERY_GOLDEN: the pictures are compared with the references kept
# in the tree (compare_golden.py), so the program's wall clock starts at one
# fixed moment on every run (Debian's libfaketime; the monotonic clock that
# drives its timers and animations is left alone), and the sample data it
# makes is the same on every run and every day.
GOLDEN = bool(os.environ.get("WENDRIL_GALLERY_GOLDEN"))
GOLDEN_MOMENT = datetime.datetime(2026, 3, 4, 9, 0, 0)
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"


class GallerySession(Session):
    """A journey's session whose program starts in the gallery's scheme,
    with the assistant on (its panel opens; no message goes to a model) and
    the weekly review due this evening, so that the sample data's one day of
    history can be reviewed."""

    def __init__(self, scheme):
        super().__init__("gallery-" + scheme)
        self.scheme = scheme

    def today(self):
        return GOLDEN_MOMENT.date() if GOLDEN else datetime.date.today()

    def review_dates(self):
        # The pinned day of the golden screens is in no review window with
        # the default dates, which the references were drawn with.
        return {} if GOLDEN else super().review_dates()

    def stored_choices(self):
        """The scheme, and the weekly review due this evening."""
        # Review days count from Sunday as 1; the evening fold falls due on
        # the day before the review day.
        return {
            "appearance": self.scheme,
            "settings.weeklyReviewFoldPosition": "evening",
            "settings.weeklyReviewDay": (self.today().isoweekday() + 1) % 7 + 1,
        }

    def environment(self, development):
        environment = super().environment(development)
        if GOLDEN:
            if not os.path.exists(FAKETIME_LIBRARY):
                raise SystemExit("libfaketime is missing (scripts/setup.sh installs it)")
            environment["LD_PRELOAD"] = FAKETIME_LIBRARY
            environment["FAKETIME"] = "@" + GOLDEN_MOMENT.strftime("%Y-%m-%d %H:%M:%S")
            environment["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
            environment["FAKETIME_DONT_RESET"] = "1"
            environment["TZ"] = "UTC"
        return environment


class Gallery:
    # The last stops change the sample (a task done, one let go, one waiting
    # on a person): the runs that read the gallery's stops for something
    # else leave them out.
    changes_the_sample = True

    def __init__(self, scheme):
        self.scheme = scheme
        self.session = GallerySession(scheme)
        self.missed = []
        # WENDRIL_GALLERY_WALK: at each stop the accessibility tree is walked
        # instead of the screen grabbed, and what it finds fails the run.
        self.walking = bool(os.environ.get("WENDRIL_GALLERY_WALK"))
        self.faults = {}

    # --- the program --------------------------------------------------------

    def start(self):
        s = self.session
        s.start_accessibility_bus()
        s.start_backend()
        s.start_program(development=True, seed=True, assistant=True, preferences=s.stored_choices())
        s.wait_for(role="push button", contains="DAILY BIG 3", timeout=40)

    def stop(self):
        self.session.close()

    def run_whole(self):
        """Starts the program, runs the walk, and stops it and the X server;
        a walk that raises keeps its evidence and misses the whole run."""
        try:
            self.start()
            self.run()
        except Exception:
            traceback.print_exc()
            self.session.keep_evidence()
            self.missed.append("the whole run")
        finally:
            self.stop()
            end_process(X_SERVER)

    # --- pictures -----------------------------------------------------------

    def shoot(self, name, settle=0.6):
        """The whole screen as the X server shows it, the pointer parked in
        the screen's corner, outside the window."""
        Atspi.generate_mouse_event(SCREEN[0] - 1, SCREEN[1] - 1, "abs")
        time.sleep(settle)
        picture = os.path.join(OUT, "screen-%s-%s.png" % (name, self.scheme))
        if GOLDEN:
            self.note_moving_parts(name, picture.replace(".png", ".json"))
        # Read in one go, the pointer and the program at rest.
        xwd_to_png(os.path.join(FRAME_BUFFER, "Xvfb_screen0"), picture)

    def note_moving_parts(self, name, path):
        """Beside a golden picture, what moves on its own there: the focused
        text field (its caret) and the running animations' boxes."""
        notes = {"focused": driver.safe(lambda: moving_parts.focused_field(self.session), None), "animations": {},
                 "clock": []}
        for animation, finder in moving_parts.ANIMATIONS.items():
            for index, box in enumerate(driver.safe(lambda: finder(self.session), None) or []):
                notes["animations"]["%s %d" % (animation, index + 1)] = box
        if name in moving_parts.CLOCK_STOPS:
            notes["clock"] = moving_parts.clock_texts(self.session)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(notes, file)

    def walk(self, name):
        """The tree as it stands once the stop has settled; each fault is
        named once, at the first stop that shows it."""
        time.sleep(0.3)
        for fault in walk_faults(self.session.app):
            self.faults.setdefault(fault, name)

    def step(self, name, action):
        """One shot; a step that fails is named at the end, the rest go on.
        WENDRIL_GALLERY_ONLY (names separated by spaces) makes only those."""
        only = os.environ.get("WENDRIL_GALLERY_ONLY", "").split()
        if only and name not in only:
            return
        try:
            action()
            if self.walking:
                self.walk(name)
            else:
                self.shoot(name)
        except Exception:
            self.missed.append(name)
            print("%s (%s): %s" % (name, self.scheme, traceback.format_exc()), file=sys.stderr)
            self.session.keep_evidence()
        finally:
            self.back_to_rest()

    def back_to_rest(self):
        """Escape until nothing but the main window is open, and that window
        active again."""
        s = self.session
        for _ in range(4):
            s.key("Escape")
        try:
            s.activate()
        except AssertionError:
            pass
        # The goals panel stays open through Escape; its chord closes it.
        if s.find(role="push button", name="Add a goal"):
            s.chord("Ctrl", "0")

    # --- steps --------------------------------------------------------------

    def windows(self):
        """The program's shown top-level windows other than the main one."""
        return [node for node in driver.children(self.session.app)
                if node != self.session.window and driver.is_showing(node)]

    def open_window(self, press, what):
        """Presses (a click, keys) and waits for a window of its own: a
        popover, a menu, a dialog."""
        before = len(self.windows())
        press()
        wait_until(lambda: len(self.windows()) > before, what)
        time.sleep(0.3)

    def page(self, keys, shown):
        """A sidebar page by its chord; `shown` is a node that says it is up."""
        def go():
            self.session.chord(*keys)
            self.session.wait_for(**shown)
        return go

    def sidebar(self, name):
        def go():
            s = self.session
            s.click(s.wait_for(role="push button", contains=name))
        return go

    def row(self, title):
        """The shown row of the task titled `title`: its name is the title,
        then what the row says of the task after a comma."""
        def find():
            for node in self.session.find_all(role="push button", contains=title):
                if name_of(node) == title or name_of(node).startswith(title + ","):
                    return node
            return None
        return wait_until(find, "the row of %r" % title)

    def select(self, title):
        s = self.session
        s.click(self.row(title))
        s.wait_for(role="filler", name="Task details")

    def picker(self, row, button, extra=None):
        """The row selected, then a picker of its detail panel opened with a
        click on its button."""
        def go():
            s = self.session
            self.select(row)
            target = s.wait_for(role="push button", contains=button)
            self.open_window(lambda: s.click(target), "the %s picker" % button)
            if extra:
                extra()
        return go

    def repeat_off_its_choice(self, row):
        """The row's task given a repeat through its picker, the picker opened
        again and the keyboard moved below the presets: the current preset
        shows its checkmark while the highlight stands on another row, where
        a picker reading both as selected shows two selected rows."""
        def go():
            s = self.session
            self.select(row)
            if s.find(role="push button", contains="Repeat: ") is None:
                target = s.wait_for(role="push button", contains="Add repeat")
                self.open_window(lambda: s.click(target), "the Repeat picker")
                s.click(s.wait_for(role="push button", contains="Every Day"))
                s.wait_for(role="push button", contains="Repeat: ")
                time.sleep(0.5)
            target = s.wait_for(role="push button", contains="Repeat: ")
            self.open_window(lambda: s.click(target), "the Repeat picker")
            for _ in range(6):
                s.key("Down")
            time.sleep(0.3)
        return go

    def move_with_a_suggestion(self, title, pillar):
        """A new Inbox task whose title ends in a pillar's name in brackets,
        its Move picker opened and Down pressed: the pillar leads the
        Suggested rows with the keyboard's highlight on it while the Inbox
        row shows the checkmark, where a picker reading both as selected
        shows two selected rows."""
        def go():
            s = self.session
            s.chord("Ctrl", "1")
            s.wait_for(role="push button", contains="Look into new CI pipeline")
            if s.find(role="push button", contains=title) is None:
                s.chord("Ctrl", "n")
                field = wait_until(lambda: next((node for node in s.find_all(role="text", name="Task title")
                                                 if node.getState().contains(pyatspi.STATE_FOCUSED)), None),
                                   "the new task's title field")
                s.type_text(title)
                wait_until(lambda: driver.text_of(field) == title, "the typed title")
                s.key("Return")
            self.select(title)
            target = s.wait_for(role="push button", contains="Move:")
            self.open_window(lambda: s.click(target), "the Move picker")
            # The suggestion and the pillar's own row in the tree.
            wait_until(lambda: len(s.find_all(role="push button", name="Move to " + pillar)) >= 2,
                       "the Suggested row of %s" % pillar)
            # The first Down highlights the first suggestion.
            s.key("Down")
            time.sleep(0.3)
        return go

    def without_sidebar(self):
        s = self.session
        s.chord("Ctrl", "1")
        s.wait_for(role="push button", contains="Look into new CI pipeline")
        s.chord("Ctrl", "backslash")
        wait_until(lambda: s.find(role="push button", name="New List") is None, "the sidebar hidden")
        time.sleep(0.6)

    def past_day(self):
        """The day before today, from Today's header."""
        s = self.session
        s.chord("Ctrl", "2")
        s.click(s.wait_for(role="push button", name="Previous day"))
        s.wait_for(contains="Planned ")

    def back_to_today(self):
        s = self.session
        back = s.find(role="push button", name="Jump to today")
        if back is not None:
            s.click(back)
        s.wait_for(role="push button", contains="DAILY BIG 3")

    def custom_repeat(self):
        s = self.session
        custom = s.wait_for(contains="Custom")
        s.click(custom)
        time.sleep(0.8)

    def pixel(self, at):
        """The colour the screen shows at a point now (read from a picture
        kept beside the frame buffer, out of the pictures to look at)."""
        path = os.path.join(FRAME_BUFFER, "probe-%s.png" % self.scheme)
        xwd_to_png(os.path.join(FRAME_BUFFER, "Xvfb_screen0"), path)
        _, _, rows = compare_schemes.read_png(path)
        return bytes(rows[at[1]][at[0] * 3:at[0] * 3 + 3])

    def context_menu(self, row):
        """The row's menu, opened by a right-click: up once its window shows
        and the row under it shows its hover, which it keeps while the menu
        is open wherever the pointer goes."""
        def go():
            s = self.session
            node = self.row(row)
            x, y = s.center(node)
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            # A spot of the row clear of its text, beside where the menu opens.
            spot = (extents.x + extents.width - 3, y)
            rest = self.pixel(spot)
            before = {window for window, *_ in xfocus.popup_windows()}
            # The menu opens on the press and stays open after a release
            # where it opened. Qt's menus are no windows of the tree here.
            Atspi.generate_mouse_event(x, y, "b3p")
            Atspi.generate_mouse_event(x, y, "b3r")
            wait_until(lambda: [window for window, *_ in xfocus.popup_windows() if window not in before],
                       "the menu of the row %r" % row)
            wait_until(lambda: self.pixel(spot) != rest, "the hover of the row %r under its menu" % row)
        return go

    def menu(self, title, item=None):
        """A menu of the menu bar, opened with a click (and one of its
        submenus by name)."""
        def go():
            s = self.session
            s.click(s.wait_for(role="menu item", name=title))
            time.sleep(0.6)
            if item:
                s.do_action(s.wait_for(role="menu item", name=item))
                time.sleep(1.0)
        return go

    def settings(self, section, popup=None):
        def go():
            s = self.session
            if s.find(role="push button", name="General section") is None:
                s.chord("Ctrl", "comma")
            s.click(s.wait_for(role="push button", name=section))
            time.sleep(0.6)
            if popup:
                combo = wait_until(lambda: next((node for node in s.find_all(role=pyatspi.ROLE_COMBO_BOX)
                                                 if text_of(node) in popup), None), "the list of %s" % popup[0])
                s.click(combo)
                time.sleep(0.8)
        return go

    def run(self):
        s = self.session
        today = {"role": "push button", "contains": "DAILY BIG 3"}
        pages = [
            ("inbox", ("Ctrl", "1"), {"role": "push button", "contains": "Look into new CI pipeline"}),
            ("today", ("Ctrl", "2"), today),
            ("planner", ("Ctrl", "Shift", "2"), {"contains": "New task in"}),
            ("all", ("Ctrl", "3"), {"role": "filler", "name": "All"}),
            ("upcoming", ("Ctrl", "4"), {"role": "filler", "name": "Upcoming"}),
            ("someday", ("Ctrl", "5"), {"role": "filler", "name": "Someday"}),
            ("notes", ("Ctrl", "7"), {"role": "push button", "name": "New note"}),
            ("logbook", ("Ctrl", "8"), {"role": "filler", "name": "Logbook"}),
            ("trash", ("Ctrl", "9"), {"role": "filler", "name": "Trash"}),
        ]
        for name, keys, shown in pages:
            self.step("page-" + name, self.page(keys, shown))
        for name, label in (("pillar", "Work"), ("project", "Wendril App,"), ("list", "Todoist Import,")):
            self.step("page-" + name, self.sidebar(label))
        # A page with the sidebar hidden: the toolbar keeps clear of the
        # window's corner.
        self.step("page-inbox-without-sidebar", self.without_sidebar)
        if s.find(role="push button", name="New List") is None:
            s.chord("Ctrl", "backslash")
            s.wait_for(role="push button", name="New List")

        # The right-hand panels over Today, the Inbox and the Planner.
        s.chord("Ctrl", "2")
        self.step("panel-detail", lambda: self.select("Review client proposal"))
        self.step("panel-detail-inbox", lambda: (s.chord("Ctrl", "1"), self.select("Look into new CI pipeline")))
        self.step("panel-detail-planner", lambda: (s.chord("Ctrl", "Shift", "2"), self.select("Prepare investor deck")))
        self.step("panel-assistant-planner", lambda: (s.chord("Ctrl", "Shift", "2"), s.chord("Ctrl", "t"),
                                                       s.wait_for(role="text", name="Message")))
        s.chord("Ctrl", "2")
        s.wait_for(**today)
        self.step("panel-assistant", lambda: (s.chord("Ctrl", "t"), s.wait_for(role="text", name="Message")))
        # A later day's first page beside the assistant, at the window's own
        # width: the long date and the day arrows share the hero's row.
        self.step("panel-assistant-later-day", lambda: (
            s.click(s.wait_for(role="push button", name="Next day")),
            s.wait_for(role="push button", name="Jump to today"),
            s.chord("Ctrl", "t"), s.wait_for(role="text", name="Message")))
        back = s.find(role="push button", name="Jump to today")
        if back is not None:
            s.click(back)
            s.wait_for(**today)
        # The day before: its carried rows' boxes, its counts line.
        self.step("page-past-day", self.past_day)
        self.back_to_today()
        self.step("panel-goals", lambda: (s.chord("Ctrl", "0"), s.wait_for(contains="Add a goal")))

        # Every picker, from the detail panel.
        row = "Review client proposal"
        self.step("picker-when", self.picker(row, "When:"))
        self.step("picker-deadline", self.picker(row, "Add deadline"))
        self.step("picker-move", self.picker(row, "Move:"))
        self.step("picker-goal", self.picker(row, "Add goal"))
        self.step("picker-waiting", self.picker(row, "Add waiting"))
        self.step("picker-repeat", self.picker(row, "Add repeat"))
        self.step("picker-repeat-custom", self.picker(row, "Add repeat", self.custom_repeat))
        self.step("menu-task", self.context_menu(row))
        # Last of the pickers, as it gives a task of the sample a repeat.
        self.step("picker-repeat-moved", self.repeat_off_its_choice("Buy groceries"))
        # An Inbox task of its own, its title naming a pillar in brackets.
        self.step("picker-move-suggested", self.move_with_a_suggestion("Renew the office lease [Work]", "Work"))
        self.step("menu-go", self.menu("Go"))

        # Sheets and bars.
        self.step("command-bar", lambda: (s.chord("Ctrl", "k"), s.wait_for(role="text", name="Search")))
        self.step("sheet-feedback", lambda: (s.chord("Ctrl", "Shift", "slash"),
                                             s.wait_for(role="text", name="Feedback")))
        self.step("sheet-weekly-review", self.menu("Go", "Weekly Review"))
        # Each up once its title reads as a heading.
        self.step("sheet-past-its-day", lambda: (self.menu("Go", "Past Its Day")(),
                                                 s.wait_for(role=pyatspi.ROLE_HEADING, name="Past its day")))
        self.step("sheet-whats-new", lambda: (self.menu("Help", "What's New")(),
                                              s.wait_for(role=pyatspi.ROLE_HEADING, name="What's New")))
        self.step("sheet-goal-review", lambda: (s.chord("Ctrl", "0"),
                                                s.click(s.wait_for(role="push button", name="Start review")),
                                                time.sleep(0.8)))

        # The settings window, section by section.
        for section in ("General", "Pillars & Goals", "Integrations", "Pemmo", "Account"):
            self.step("settings-" + section.split()[0].lower(), self.settings(section + " section"))
        weekdays = ("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday")
        self.step("settings-review-day", self.settings("General section", popup=weekdays))
        if self.changes_the_sample and not self.walking:
            self.sample_changing_steps()

    def sample_changing_steps(self):
        """A task done outside every pillar, a task let go and a follow-up
        due today, each where it shows: the weekly review's "No pillar" row,
        the let-go task's box in its detail panel, the chase picker of a due
        follow-up."""
        s = self.session
        self.step("sheet-weekly-review-no-pillar", lambda: (
            s.chord("Ctrl", "2"), self.select("Schedule dentist appointment"),
            s.chord("Ctrl", "Shift", "space"), self.done("Schedule dentist appointment"),
            self.menu("Go", "Weekly Review")()))
        self.step("page-logbook-let-go", lambda: (
            s.chord("Ctrl", "1"), self.select("Research meal prep services"), s.chord("Ctrl", "period"),
            s.chord("Ctrl", "8"), self.select("Research meal prep services")))
        self.step("picker-chase", self.chase_picker)

    def done(self, title):
        """Waits until the row of `title` reads as completed (its name or
        its description)."""
        def completed():
            node = self.row(title)
            said = name_of(node) + " " + driver.safe(lambda: node.description, "")
            return "completed" in said
        wait_until(completed, "the row of %r completed" % title)

    def chase_picker(self):
        """A task waiting on Sam until today, set by another program, and the
        chase picker of its follow-up opened from its row."""
        s = self.session
        database = os.path.join(os.environ["HOME"], ".local/share/WendrilApp-dev/wendril.sqlite3")
        # The other program keeps the gallery's clock too.
        agent = OutsideAgent(s, database, environment=s.environment(development=True))
        try:
            answer = agent.call("set_waiting_on", {"task_id": "t-i2", "person_name": "Sam",
                                                   "follow_up_on": self.session.today().isoformat()})
            if "result" not in answer or answer["result"].get("isError"):
                raise AssertionError("the follow-up was not written: %r" % answer)
        finally:
            agent.close()
        # The Waiting page is there once a task waits on someone.
        s.click(s.wait_for(role=pyatspi.ROLE_RADIO_BUTTON, contains="Waiting, "))
        self.context_menu("Book flights for conference")()
        # The row's menu: Complete, Add to Today, This Evening, When, Move,
        # Deadline, Someday, Let Go, Waiting on, then Chase again.
        before = len(self.windows())
        for _ in range(10):
            s.key("Down")
        s.key("Return")
        wait_until(lambda: len(self.windows()) > before, "the chase picker")
        time.sleep(0.3)


def main():
    scheme = sys.argv[1]
    gallery = Gallery(scheme)
    gallery.run_whole()
    for fault, where in gallery.faults.items():
        print("%s (%s, %s)" % (fault, where, scheme), file=sys.stderr)
    if gallery.missed:
        print("Not reached in %s: %s" % (scheme, ", ".join(gallery.missed)), file=sys.stderr)
        return 1
    if gallery.faults:
        print("%d accessibility faults in %s" % (len(gallery.faults), scheme), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
