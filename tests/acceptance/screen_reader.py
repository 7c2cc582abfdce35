"""The running program as a screen reader gets it over AT-SPI.

  screen_reader.py <run>

Runs:
- "pages", "pickers", "settings": the screen gallery's stops of that kind
  (every page and panel; the pickers, sheets, menus and the command bar;
  Settings' every section), each read against heard_table.py and against
  what every shown node owes a screen reader (hearing.hearing_faults);
- "actions": each checkable control chosen through its accessible action,
  and the choice read back where the program keeps it (its stored
  preferences, its database, what the backend receives);
- "focus": the keyboard journey, the focus events the program sends after
  each key (not the focused state the tree holds afterwards).

Every fault is named at the end and fails the run; one fault does not stop
the run. run-screen-reader.sh gives it its home, D-Bus session and keyring;
the virtual X server is gallery.py's (Xvfb -displayfd).
"""

import datetime
import os
import sqlite3
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gallery  # noqa: E402  (starts the virtual X server)
import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

import driver  # noqa: E402
from driver import Session, name_of, role_of, safe, wait_until  # noqa: E402
from heard_table import ANY, TABLE  # noqa: E402
from hearing import (FocusEar, action_names, describe, hearing_faults, hears, press_action, states_of,  # noqa: E402
                     text_content, value_of)

driver.KEYCODES.update({"Delete": 119, "comma": 59, "0": 19})

STOPS = {
    "pages": lambda name: name.startswith(("page-", "panel-")),
    "pickers": lambda name: name.startswith(("picker-", "sheet-", "menu-", "command-bar")),
    "settings": lambda name: name.startswith("settings-"),
}
SIDEBAR = {"Inbox", "Today", "Planner", "All", "Upcoming", "Someday", "Waiting", "Notes", "Logbook", "Trash"}


def role_word(role):
    return getattr(role, "value_nick", None) or str(role).replace("ROLE_", "").replace("_", " ").lower()


def state_word(state):
    return getattr(state, "value_nick", None) or str(state).replace("STATE_", "").replace("_", " ").lower()


def states_of_words(node):
    return sorted(state_word(state) for state in states_of(node)
                  if state not in (pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE, pyatspi.STATE_ENABLED,
                                   pyatspi.STATE_SENSITIVE))


# --- the table walk ------------------------------------------------------------

def candidates(session, row, any_role=False):
    """The shown nodes the row may be: by its name or the text it must read
    (of its roles first; of any role when none of them is found, so that a
    control read as the wrong role is named), or for a row known by its
    value alone, the nodes of its roles."""
    found = []
    root = None
    if row.within is not None:
        root = session.find(name=row.within, role=pyatspi.ROLE_FILLER)
        if root is None:
            return []
    for node in session.find_all(root=root):
        if not any_role and role_of(node) not in row.roles:
            continue
        name = name_of(node)
        if row.name is not None and name != row.name:
            continue
        if row.every is not None and not name.endswith(row.every):
            continue
        if row.contains is not None and row.contains not in name \
                and row.contains not in (text_content(node) or "") \
                and row.contains not in safe(lambda: node.description or "", ""):
            continue
        found.append(node)
    if not found and not any_role and (row.name or row.contains):
        return candidates(session, row, any_role=True)
    return found


def expected_values(session, row):
    if row.value is None or row.value is ANY:
        return row.value
    return tuple(row.value(session)) if callable(row.value) else (row.value,)


def row_faults(session, row):
    """What the row's control fails of the row, or that it is not there."""
    found = []
    values = expected_values(session, row)
    nodes = candidates(session, row)
    if row.name is None and row.every is None and row.contains is None:
        # A row known by its value alone: some control of its roles heard
        # with that value (as its name or its value).
        if not any(value_of(node) in values or name_of(node) in values for node in nodes):
            return ["%s: no %s heard with the value %s (%s); heard %s"
                    % (row.stop, "/".join(sorted(role_word(r) for r in row.roles)), " or ".join(values),
                       row.why, [describe(node) for node in nodes][:12])]
        nodes = [node for node in nodes if value_of(node) in values or name_of(node) in values]
    if not nodes:
        return ["%s: not heard: %s %r%s" % (row.stop, "/".join(sorted(role_word(r) for r in row.roles)),
                                            row.name or row.every or row.contains,
                                            " (%s)" % row.why if row.why else "")]
    for node in nodes if row.every else nodes[:1]:
        what = "%s: %s" % (row.stop, describe(node))
        states = states_of(node)
        if role_of(node) not in row.roles:
            found.append("%s: read as a %s, not a %s" % (what, role_word(role_of(node)),
                                                         " or ".join(sorted(role_word(r) for r in row.roles))))
        if values is ANY:
            value = value_of(node) or safe(lambda: node.description or "", "")
            if not value or value == name_of(node):
                found.append("%s: carries no value of its own" % what)
        elif values is not None and (row.name is not None or row.contains is not None):
            if not any(hears(node, value) for value in values):
                found.append("%s: the value %s is not heard (value %r)" % (what, " or ".join(values), value_of(node)))
            if name_of(node) in values:
                found.append("%s: its name is its value" % what)
        for state in row.states:
            if state not in states:
                found.append("%s: not %s" % (what, state_word(state)))
        for state in row.not_states:
            if state in states:
                found.append("%s: read as %s" % (what, state_word(state)))
        if row.choice is not None and role_of(node) != pyatspi.ROLE_RADIO_BUTTON \
                and pyatspi.STATE_SELECTABLE not in states:
            found.append("%s: one of the %s choices read as a lone %s" % (what, row.choice,
                                                                        safe(lambda: node.getRoleName(), "?")))
        if row.popup and not says_it_opens_a_menu(node):
            found.append("%s: opens a menu and does not say so (read as %r, actions %r)"
                         % (what, safe(lambda: node.getLocalizedRoleName(), "?"), action_names(node)))
        if press_action(node) is None and role_of(node) in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX,
                                                            pyatspi.ROLE_RADIO_BUTTON):
            found.append("%s: no action to press it by (%r)" % (what, action_names(node)))
        if row.every is not None:
            description = safe(lambda: node.description or "", "")
            if description:
                found.append("%s: a hint %r where none is due (%s)" % (what, description, row.why))
    return found


def says_it_opens_a_menu(node):
    """A screen reader says a button opens a menu by its popup state or by
    its role ("button menu", "push button menu"): what it speaks."""
    if pyatspi.STATE_HAS_POPUP in states_of(node) or role_of(node) == pyatspi.ROLE_PUSH_BUTTON_MENU:
        return True
    spoken = safe(lambda: node.getLocalizedRoleName(), "") or ""
    return "menu" in spoken or "drop down" in spoken


def chosen(node):
    states = states_of(node)
    return pyatspi.STATE_CHECKED in states or pyatspi.STATE_SELECTED in states


def choice_faults(session, stop):
    """Each group of choices at the stop reads exactly one chosen."""
    found = []
    groups = {}
    for row in TABLE:
        if row.stop == stop and row.choice is not None:
            groups.setdefault(row.choice, []).append(row)
    for group, rows in groups.items():
        nodes = [node for row in rows for node in candidates(session, row)[:1]]
        picked = [name_of(node) for node in nodes if chosen(node)]
        if len(nodes) == len(rows) and len(picked) != 1:
            found.append("%s: the %s choices read %d chosen: %r" % (stop, group, len(picked), picked))
    return found


class TableWalk(gallery.Gallery):
    """The gallery's stops, a screen reader's reading at each."""

    def __init__(self, which):
        super().__init__("light")
        self.walking = True
        self.which = which
        self.found = []
        self.stops_read = []

    def step(self, name, action):
        if not STOPS[self.which](name):
            return
        super().step(name, action)
        # A stop the gallery's steps did not reach (a node gone between its
        # finding and its click, on a loaded machine) is tried once more.
        if name in self.missed:
            self.missed.remove(name)
            super().step(name, action)

    def walk(self, name):
        s = self.session
        rows = [row for row in TABLE if row.stop == name]
        # The stop is up once every row's control can be found (or the bound
        # passes: the row's fault names it).
        safe(lambda: wait_until(lambda: all(candidates(s, row) for row in rows if row.name or row.contains),
                                "the controls of %s" % name, timeout=5), None)
        self.stops_read.append(name)
        if os.environ.get("WENDRIL_SCREEN_READER_DUMP"):
            # What was heard at the stop, for a person looking into a fault.
            with open(os.path.join(s.out, "heard-%s.txt" % name), "w", encoding="utf-8") as dump:
                for node, depth in s._walk_with_depth(s.app):
                    if driver.is_showing(node):
                        dump.write("%s%s %r\n" % ("  " * depth, describe(node), states_of_words(node)))
        for row in rows:
            self.found.extend(row_faults(s, row))
        self.found.extend(choice_faults(s, name))
        for fault in hearing_faults(s.app):
            line = "%s: %s" % (name, fault)
            if not any(line.split(": ", 1)[1] == seen.split(": ", 1)[1] for seen in self.found):
                self.found.append(line)

    def run(self):
        super().run()
        s = self.session

        def groc():
            s.chord("Ctrl", "k")
            s.wait_for(role="text", name="Search")
            s.type_text("groc")
            wait_until(lambda: s.find(contains="groceries"), "a result for groc")
            s.key("Down")
            s.key("Down")
        self.step("command-bar-groc", groc)

        def power_mode():
            self.settings("Pemmo section")()
            if s.find(name="Knowledge Folder") is None:
                s.click(find_switch(s, "Power Mode"))
            s.wait_for(name="Knowledge Folder")
        self.step("settings-power-mode", power_mode)

    def report(self):
        missing = sorted({row.stop for row in TABLE if STOPS[self.which](row.stop)} - set(self.stops_read))
        for stop in missing:
            self.found.append("%s: the stop was never read" % stop)
        return self.found


# --- each checkable control's accessible action -------------------------------

class Checks:
    """Named checks that each fail on their own and let the next one run."""

    def __init__(self, session, ear=None):
        self.session = session
        self.ear = ear
        self.found = []

    def check(self, name, body):
        print("-- %s" % name, file=sys.stderr)
        try:
            body()
            if self.ear is not None:
                print("   heard: %s" % self.ear.since(), file=sys.stderr)
        except Exception as error:
            self.found.append("%s: %s" % (name, error))
            traceback.print_exc()
            safe(self.session.keep_evidence, None)


def press_by_action(session, node):
    """The node's press through its Action interface (by whatever name it
    offers it), as a screen reader's "activate" does."""
    index = press_action(node)
    if index is None:
        raise AssertionError("%s offers no press, only %r" % (describe(node), action_names(node)))
    if not node.queryAction().doAction(index):
        raise AssertionError("the press of %s was refused" % describe(node))


def stored(session, key):
    return safe(lambda: session.read_preferences().get(key), None)


def wait_stored(session, key, value, what):
    try:
        wait_until(lambda: stored(session, key) == value, what, timeout=8)
    except AssertionError:
        raise AssertionError("%s: %r stored under %r" % (what, stored(session, key), key))


def database_path():
    return os.path.join(os.environ["HOME"], ".local/share/WendrilApp-dev/wendril.sqlite3")


def stored_rule_mode(title):
    with sqlite3.connect("file:%s?mode=ro" % database_path(), uri=True, timeout=10) as db:
        found = db.execute("SELECT recurrence_rule.mode FROM task JOIN recurrence_rule"
                           " ON recurrence_rule.id = task.recurrence_rule_id WHERE task.title = ?",
                           (title,)).fetchone()
    return found[0] if found else None


def row_of(session, title):
    for node in session.find_all(role="push button", contains=title):
        if name_of(node) == title or name_of(node).startswith(title + ","):
            return node
    return None


def open_settings(session, section):
    if session.find(role="push button", name="General section") is None:
        session.chord("Ctrl", "comma")
    session.click(session.wait_for(role="push button", name=section))


def find_switch(session, name):
    return wait_until(lambda: next((node for node in session.find_all(name=name)
                                    if role_of(node) in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON,
                                                         pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON)),
                                   None), "the control %r" % name)


def run_actions():
    s = Session("ScreenReaderActions")
    checks = Checks(s)
    try:
        s.start_accessibility_bus()
        s.start_backend()
        s.start_program(development=True, seed=True, assistant=True)
        wait_until(lambda: s.find(role="push button", contains="DAILY BIG 3"), "Today", timeout=40)

        def power_mode():
            open_settings(s, "Pemmo section")
            switch = find_switch(s, "Power Mode")
            press_by_action(s, switch)
            wait_stored(s, "settings.powerMode", True, "Power Mode on by its action")
            s.wait_for(name="Knowledge Folder", timeout=5)
            press_by_action(s, find_switch(s, "Power Mode"))
            wait_stored(s, "settings.powerMode", False, "Power Mode off again by its action")
        checks.check("Power Mode's switch", power_mode)

        def assistant():
            open_settings(s, "Pemmo section")
            press_by_action(s, find_switch(s, "Pemmo assistant"))
            wait_stored(s, "settings.pemmoEnabled", False, "the assistant off by its switch's action")
            press_by_action(s, find_switch(s, "Pemmo assistant"))
            wait_stored(s, "settings.pemmoEnabled", True, "the assistant on again by its switch's action")
        checks.check("the Pemmo assistant's switch", assistant)

        def theme():
            open_settings(s, "General section")
            press_by_action(s, find_switch(s, "Classic"))
            wait_stored(s, "theme", "classic", "Classic chosen by its segment's action")
            press_by_action(s, find_switch(s, "Minimal"))
            wait_stored(s, "theme", "minimal", "Minimal chosen by its segment's action")
        checks.check("the Theme segments", theme)

        # Back in the main window: the repeat editor's mode.
        for _ in range(3):
            s.key("Escape")
        s.activate()

        def repeat_mode():
            s.chord("Ctrl", "2")
            title = "Morning run — 5K"
            row = wait_until(lambda: row_of(s, title), "the row of %r" % title)
            s.click(row)
            s.click(s.wait_for(role="push button", name="Add repeat"))
            s.click(s.wait_for(contains="Custom"))
            after = find_switch(s, "After completion")
            press_by_action(s, after)
            s.click(s.wait_for(role="push button", name="Done"))
            try:
                wait_until(lambda: stored_rule_mode(title) == "after_completion", "the mode stored", timeout=8)
            except AssertionError:
                raise AssertionError("After completion chosen by its segment's action: %r stored"
                                     % stored_rule_mode(title))
        checks.check("the repeat editor's After completion segment", repeat_mode)
        s.stop_program()

        # Signed in, so that feedback reaches the backend.
        def feedback():
            s.start_program(development=False, seed=False)
            email = s.wait_for(role="text", name="Email", timeout=40)
            s.click(email)
            s.type_text("someone@example.com")
            wait_until(lambda: driver.text_of(email) == "someone@example.com", "the typed address")
            s.do_action(s.wait_for(role="push button", name="Continue"))
            link = wait_until(lambda: next((line.split(" ", 1)[1] for line in s.backend_output()
                                            if line.startswith("link ")), None), "the mailed sign-in link")
            s.open_link(link)
            s.wait_for(role="push button", name="Health", timeout=40)
            wait_until(lambda: s.find(name="Getting your tasks…") is None, "the first sync", timeout=40)
            s.chord("Ctrl", "Shift", "slash")
            body = s.wait_for(role="text", name="Feedback")
            press_by_action(s, find_switch(s, "Idea"))
            s.click(body)
            s.type_text("A week view would help")
            wait_until(lambda: driver.text_of(body) == "A week view would help", "the typed feedback")
            s.click(s.wait_for(role="push button", name="Send"))
            sent = wait_until(lambda: next((line for line in s.backend_requests()
                                            if line.startswith("POST /api/v1/feedback")), None),
                              "the feedback at the backend")
            if '"category":"idea"' not in sent.replace(" ", ""):
                raise AssertionError("Idea chosen by its segment's action, the backend got: %s" % sent)
        driver.KEYCODES.setdefault("slash", 61)
        checks.check("the feedback's Idea segment", feedback)
    except Exception:
        traceback.print_exc()
        checks.found.append("the run: %s" % traceback.format_exc().splitlines()[-1])
        safe(s.keep_evidence, None)
    finally:
        s.close()
    return checks.found


# --- the keyboard journey's focus events --------------------------------------

def is_task_row(heard, title=None):
    # A row is a pressable choice: heard as a radio button, "selected" or not.
    if heard.role not in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON) \
            or pyatspi.STATE_SELECTABLE not in heard.states:
        return False
    if heard.name.split(",")[0] in SIDEBAR:
        return False
    return title is None or heard.name == title or heard.name.startswith(title + ",")


def run_focus():
    s = Session("ScreenReaderFocus")
    ear = None
    checks = Checks(s)
    try:
        s.start_accessibility_bus()
        s.start_backend()
        ear = FocusEar(None)
        checks.ear = ear
        ear.start()
        s.start_program(development=True, seed=True, assistant=False)
        ear.pid = s.program.pid
        wait_until(lambda: s.find(role="push button", contains="DAILY BIG 3"), "Today", timeout=40)

        def rest():
            """Nothing open but the main window, the window active."""
            for _ in range(4):
                if s.find(role="text", name="Search") is None and s.find(role=pyatspi.ROLE_HEADING,
                                                                         name="Past its day") is None:
                    break
                s.key("Escape")
            safe(s.activate, None)

        def expect(what, matches, timeout=8):
            heard = ear.wait_for(matches, timeout)
            if heard is None:
                raise AssertionError("%s: heard %s" % (what, ear.since() or "no focus event"))
            return heard

        def expect_settled(what, matches):
            last = ear.settled()
            if last is None or not matches(last):
                raise AssertionError("%s: the last focus event is %r (of %s)" % (what, last, ear.since()))
            return last

        checks.check("the first show", lambda: expect("a row of Today after the first show", is_task_row))

        def delete():
            ear.start()
            s.chord("Ctrl", "1")
            first = expect("the Inbox's row after Ctrl+1", is_task_row)
            title = first.name.split(",")[0]
            s.key("Return")
            ear.start()
            s.chord("Ctrl", "Delete")
            wait_until(lambda: s.find(contains="Moved to Trash"), "the Moved to Trash toast")
            last = ear.settled()
            undo = [heard for heard in ear.since() if heard.name == "Undo"]
            if undo or last is None or not is_task_row(last) or last.name.split(",")[0] == title:
                raise AssertionError("after Ctrl+Delete of %r: heard %s" % (title, ear.since() or "no focus event"))
            # The next Space goes to what was heard, and brings nothing back.
            s.key("space")
            driver.stays_false(lambda: row_of(s, title), "the deleted %r back after a Space" % title, seconds=1.5)
        checks.check("Ctrl+1 Return Ctrl+Delete", delete)

        def command_bar_arrows():
            rest()
            ear.start()
            s.chord("Ctrl", "k")
            expect("the command bar's search field", lambda heard: heard.name == "Search")
            s.type_text("groc")
            wait_until(lambda: s.find(contains="groceries"), "a result for groc")
            for press in ("the first", "the second"):
                ear.start()
                s.key("Down")
                expect("%s Down: the highlighted row" % press,
                       lambda heard: heard.role in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LIST_ITEM)
                       and pyatspi.STATE_SELECTED in heard.states and heard.name)
            s.key("Escape")
        checks.check("Ctrl+K groc Down Down", command_bar_arrows)

        def command_bar_task():
            rest()
            s.chord("Ctrl", "1")
            wait_until(lambda: s.find(role="push button", name="Sort one by one"), "the Inbox")
            s.chord("Ctrl", "k")
            s.wait_for(role="text", name="Search")
            s.type_text("dentist")
            wait_until(lambda: s.find(contains="Schedule dentist appointment"), "the dentist task among the results")
            ear.start()
            s.key("Return")
            title = "Schedule dentist appointment"
            expect_settled("the task the command bar opened",
                           lambda heard: is_task_row(heard, title)
                           or (heard.role == pyatspi.ROLE_TEXT and heard.name == "Task title" and heard.text == title))
        checks.check("Ctrl+K dentist Return on the Inbox", command_bar_task)

        def past_its_day(leave):
            def run():
                rest()
                s.chord("Ctrl", "2")
                row = wait_until(lambda: row_of(s, "Morning run — 5K"), "the row of Morning run")
                s.click(row)
                notes = s.wait_for(role="text", name="Notes")
                s.click(notes)
                s.click(s.wait_for(role="menu item", name="Go"))
                s.click(s.wait_for(role="menu item", name="Past Its Day"))
                s.wait_for(role=pyatspi.ROLE_HEADING, name="Past its day")
                ear.start()
                leave()
                wait_until(lambda: s.find(role=pyatspi.ROLE_HEADING, name="Past its day") is None,
                           "the sheet to close")
                expect_settled("back from the past-its-day sheet",
                               lambda heard: heard.name and heard.role not in (
                                   pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
                                   pyatspi.ROLE_FRAME))
            return run

        checks.check("Go, Past Its Day, Escape", past_its_day(lambda: s.key("Escape")))
        checks.check("Go, Past Its Day, Close",
                     past_its_day(lambda: s.click(s.wait_for(role="push button", name="Close"))))

        def batch_calendar():
            rest()
            s.chord("Ctrl", "2")
            first = wait_until(lambda: row_of(s, "Morning run — 5K"), "the row of Morning run")
            s.click(first)
            x, y = s.center(wait_until(lambda: row_of(s, "Review client proposal"), "the row of the proposal"))
            Atspi.generate_keyboard_event(driver.KEYCODES["Ctrl"], None, Atspi.KeySynthType.PRESS)
            s.click_at(x, y)
            Atspi.generate_keyboard_event(driver.KEYCODES["Ctrl"], None, Atspi.KeySynthType.RELEASE)
            schedule = wait_until(lambda: next((node for node in s.find_all(role="push button", contains="Schedule")
                                                if name_of(node).startswith("Schedule") and "," not in name_of(node)),
                                               None), "the batch panel's Schedule button")
            today = datetime.date.today()
            day = "%s %d %s %d" % (today.strftime("%A"), today.day, today.strftime("%B"), today.year)
            ear.start()
            s.click(schedule)
            # The day the keyboard stands on is announced, not only the
            # table.
            heard = ear.wait_for(lambda heard: heard.name == day, timeout=8)
            opened = list(ear.since())
            ear.start()
            s.key("Escape")
            left = ear.settled()
            problems = []
            if heard is None:
                problems.append("the calendar opened: the day %r never heard (%s)" % (day, opened))
            if left is None or not left.name or left.role in (pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_FILLER,
                                                               pyatspi.ROLE_PANEL):
                problems.append("the calendar left with Escape: the last focus event is %r (of %s)"
                                % (left, ear.since()))
            if problems:
                raise AssertionError("; ".join(problems))
        checks.check("the batch panel's calendar, Escape", batch_calendar)

        def tab_stops(count):
            """The stops Tab reaches, in order, as the focus events name
            them; stops once Tab comes back to the first."""
            stops = []
            for _ in range(count):
                ear.start()
                s.key("Tab")
                last = ear.settled(quiet=0.4, timeout=4)
                stops.append(last)
                if len(stops) > 1 and last is not None and stops[0] is not None \
                        and (last.name, last.role) == (stops[0].name, stops[0].role):
                    break
            return stops

        def pillar_tab_order():
            s.key("Escape")
            rest()
            open_settings(s, "Pillars & Goals section")
            wait_until(lambda: s.find(role="text", contains=" percentage"), "the pillar share fields")
            stops = tab_stops(40)
            names = [heard.name if heard else None for heard in stops]
            # The share fields are drawn under the Pillars heading, above
            # the goals' rows and the window's last links.
            shares = [index for index, name in enumerate(names) if name and name.endswith(" percentage")]
            below = [index for index, name in enumerate(names) if name in ("Open goals", "Website")]
            unnamed = [repr(heard) for heard in stops if heard is None or not heard.name]
            if not shares or not below or max(shares) > min(below) or unnamed:
                raise AssertionError("the Tab order of Pillars & Goals: %r" % stops)
        checks.check("the Settings pillar Tab order", pillar_tab_order)

        def goals_tab_stops():
            for _ in range(3):
                s.key("Escape")
            s.activate()
            s.chord("Ctrl", "0")
            s.wait_for(role="push button", name="Add a goal")
            s.click(s.wait_for(role="push button", name="Close Goals"))
            s.chord("Ctrl", "0")
            s.wait_for(role="push button", name="Close Goals")
            stops = tab_stops(25)
            unnamed = [heard for heard in stops if heard is None or not heard.name]
            if unnamed:
                raise AssertionError("the Goals panel's Tab stops: %r" % stops)
        checks.check("the Goals panel's Tab stops", goals_tab_stops)
    except Exception:
        traceback.print_exc()
        checks.found.append("the run: %s" % traceback.format_exc().splitlines()[-1])
        safe(s.keep_evidence, None)
    finally:
        if ear is not None:
            ear.close()
        s.close()
    return checks.found


def main():
    which = sys.argv[1]
    try:
        if which in STOPS:
            walk = TableWalk(which)
            walk.run_whole()
            found = walk.report() + ["not reached: %s" % stop for stop in walk.missed]
        elif which == "actions":
            found = run_actions()
        else:
            found = run_focus()
    finally:
        driver.end_process(gallery.X_SERVER)
    for fault in found:
        print("FAULT %s" % fault, file=sys.stderr)
    print("%d faults in %s" % (len(found), which), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
