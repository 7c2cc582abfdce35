"""The acceptance journeys: the real desktop program driven as a person
would, through its accessibility tree, against the fake backend.

Each journey starts from a fresh home. The first one starts signed out; the
others are development runs with the sample data ("--seed-data"), the
backend address still on the fake, the assistant off unless the journey is
about it. Rows, buttons and menus are clicked with the pointer (events of the
X server); keys are typed the same way. Run one with run-journey.sh, which gives
it its home, buses, keyring and display.
"""

import datetime
import json
import os
import sqlite3
import subprocess
import sys
import threading
import time
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

from driver import (KEYCODES, Session, WAIT, children, is_showing, name_of, read_line, role_of, safe,  # noqa: E402
                    stays_false, text_of, wait_until)
from hearing import FocusEar  # noqa: E402
from walk import walk_faults  # noqa: E402
from xfocus import popup_windows  # noqa: E402

NEW_TITLE = "Return the library books"
# The journeys whose assistant talks to the fake model (tests/support/
# programs/FakeModelProgram.cpp), with the key the fake backend hands out.
MODEL_JOURNEYS = {"test_SettingsShowTheAssistantsWrapUpHour"}
WEEKLY_REVIEW_DUE = "Weekly review is due. Opens the weekly review"

# pyatspi still calls the older names of a few Atspi functions.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def local_day(stored):
    """The day in this process's zone of a time the database holds in UTC
    ("2026-03-04 23:00:00.000")."""
    moment = datetime.datetime.strptime(stored[:19], "%Y-%m-%d %H:%M:%S").replace(tzinfo=datetime.timezone.utc)
    return moment.astimezone().date()


class OutsideAgent:
    """wendril-mcp on the program's database file, initialized and waiting
    for tool calls on its standard input: another program that changes the
    user's tasks."""

    def __init__(self, session, database, environment=None):
        self.session = session
        self.next_id = 1
        self.server = subprocess.Popen([os.environ["WENDRIL_MCP_BINARY"], "--db-path", database],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment,
                                       stderr=open(os.path.join(session.out, "wendril-mcp.log"), "ab"))
        session.processes.append(self.server)
        self.ask("initialize", {"protocolVersion": "2025-03-26", "capabilities": {},
                                "clientInfo": {"name": "acceptance", "version": "1"}})
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def send(self, message):
        self.server.stdin.write((json.dumps(message) + "\n").encode())
        self.server.stdin.flush()

    def ask(self, method, params):
        self.next_id += 1
        asked = self.next_id
        self.send({"jsonrpc": "2.0", "id": asked, "method": method, "params": params})
        while True:
            answer = json.loads(read_line(self.server.stdout, "wendril-mcp's answer to %s" % method))
            if answer.get("id") == asked:
                return answer

    def call(self, tool, arguments):
        return self.ask("tools/call", {"name": tool, "arguments": arguments})

    def close(self):
        try:
            self.server.stdin.close()
            self.server.wait(WAIT)
        finally:
            self.session.processes.remove(self.server)
            if self.server.poll() is None:
                self.server.kill()
                self.server.wait()


class Acceptance(unittest.TestCase):

    def setUp(self):
        self.session = Session(self.id().rsplit(".", 1)[-1][len("test_"):])
        self.addCleanup(self.session.close)
        self.session.start_accessibility_bus()
        # The sign-in journey's first sync takes a while, so that its screen
        # can be seen giving way to the main view.
        self.session.start_backend(first_pull_delay_ms=4000 if self._testMethodName == "test_SignIn" else 0,
                                   ai_key="fake-model-key" if self._testMethodName in MODEL_JOURNEYS else "")
        if self._testMethodName in MODEL_JOURNEYS:
            self.session.start_model()

    def _callTestMethod(self, method):
        # The screen and the tree are kept the moment a journey fails, while
        # the program still shows them.
        try:
            method()
        except BaseException:
            self.session.keep_evidence()
            raise

    # --- what the window shows ------------------------------------------------

    def row(self, title):
        """The shown task row whose title is `title`: its name is the title,
        then what the row says about the task after a comma."""
        for node in self.session.find_all(role="push button", contains=title):
            name = name_of(node)
            if name.startswith(title + ",") or name == title:
                return node
        return None

    def wait_for_row(self, title, timeout=WAIT):
        return wait_until(lambda: self.row(title), "the row of %r" % title, timeout)

    def section_header(self, header):
        """A section's header ("DAILY BIG 3", "OTHER", "EVENING"), read as
        its title with its count ("DAILY BIG 3, 1 of 3")."""
        for node in self.session.find_all(role="push button", contains=header):
            name = name_of(node)
            if name == header or name.startswith(header + ", ") or name.startswith(header + " ("):
                return node
        return None

    def section_rows(self, header):
        """The names of the rows listed under a day section's header
        ("DAILY BIG 3", "OTHER", "EVENING")."""
        heading = self.section_header(header)
        if heading is None:
            return []
        names = []
        for sibling in children(heading.parent):
            if role_of(sibling) == pyatspi.ROLE_FILLER:
                names.extend(name_of(node) for node in children(sibling)
                             if role_of(node) in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON)
                             and is_showing(node))
        return names

    def stands_under(self, title, header):
        return any(name.startswith(title + ",") for name in self.section_rows(header))

    def focused_text(self):
        for node in self.session.find_all(role="text"):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
        return None

    def wait_for_focus(self, name, what):
        """The text field named `name` once it has the keyboard focus."""
        def focused():
            node = self.focused_text()
            return node if node is not None and name_of(node) == name else None
        return wait_until(focused, what)

    # --- steps shared by several journeys -------------------------------------

    def start_seeded(self, assistant=False, preferences=None):
        self.session.start_program(development=True, seed=True, assistant=assistant, preferences=preferences)
        # Today with the sample data's plan.
        wait_until(lambda: self.section_rows("DAILY BIG 3"), "Today's Big 3", timeout=40)

    def ask_for_a_sign_in_link(self, email):
        """Types someone@example.com into the sign-in screen's `email` field,
        presses Continue and gives back the link the fake backend mails."""
        s = self.session
        s.click(email)
        s.type_text("someone@example.com")
        wait_until(lambda: text_of(email) == "someone@example.com", "the typed address")
        s.do_action(s.wait_for(role="push button", name="Continue"))
        return wait_until(lambda: next((line.split(" ", 1)[1] for line in s.backend_output()
                                        if line.startswith("link ")), None), "the mailed sign-in link")

    def start_signed_in(self, assistant=False):
        """A launch signed out, signed in through the fake's mailed link: the
        backend's data after the first sync. The sample-data run has no
        backend, so what needs one starts this way."""
        s = self.session
        s.start_program(development=False, seed=False, assistant=assistant)
        email = s.wait_for(role="text", name="Email", timeout=40)
        link = self.ask_for_a_sign_in_link(email)
        s.open_link(link)
        s.wait_for(role="push button", name="Health", timeout=40)
        wait_until(lambda: s.find(name="Getting your tasks…") is None, "the first sync's screen to go", timeout=40)

    def add_task(self, title=NEW_TITLE):
        """Ctrl+N on Today, the title, Return: the row and the detail panel
        show the task."""
        s = self.session
        s.chord("Ctrl", "n")
        field = self.wait_for_focus("Task title", "the new task's title field")
        s.type_text(title)
        wait_until(lambda: text_of(field) == title, "the typed title in the title field")
        s.key("Return")
        row = self.wait_for_row(title)
        wait_until(lambda: any(text_of(node) == title for node in s.find_all(role="text", name="Task title")),
                   "the detail panel's title")
        return row

    def select(self, title):
        """A click on the row: it becomes the selection."""
        row = self.wait_for_row(title)
        self.session.click(row)
        wait_until(lambda: self.row(title).getState().contains(pyatspi.STATE_SELECTED),
                   "the row of %r selected" % title)

    def complete(self, title):
        """The row's check box, pressed through its Press action."""
        box = self.session.find(role="check box", root=self.wait_for_row(title))
        self.assertIsNotNone(box, "the row of %r has no check box" % title)
        self.assertEqual(name_of(box), "Mark as complete")
        self.session.do_action(box, "Press")
        wait_until(lambda: ", completed," in name_of(self.row(title)), "the row of %r done" % title)
        self.assertTrue(self.session.find(role="check box", root=self.row(title))
                        .getState().contains(pyatspi.STATE_CHECKED))

    def choose_from_menu_bar(self, menu, item):
        """The menu bar's `menu`, then its `item`, with the pointer. A click
        that lands before the menu bar takes the pointer opens nothing:
        click again."""
        s = self.session
        for _ in range(4):
            s.click(s.wait_for(role="menu item", name=menu))
            try:
                found = s.wait_for(role="menu item", name=item, timeout=5)
                break
            except AssertionError:
                continue
        else:
            self.fail("the %s menu never opened" % menu)
        s.click(found)

    def menu_items(self, menu):
        bar_item = self.session.find(role="menu item", name=menu)
        return [name_of(node) for node in self.session.find_all(role="menu item", root=bar_item, showing=False)
                if node is not bar_item]

    def open_notes_with_the_command_bar(self):
        s = self.session
        s.chord("Ctrl", "k")
        self.wait_for_focus("Search", "the command bar's search field")
        s.type_text("Notes")
        wait_until(lambda: s.find(name="Notes, list"), "the Notes page among the results")
        s.key("Return")
        self.wait_for_notes_page()

    def new_note(self, title):
        """The Notes page, a new note with that title, Return: the title and
        text fields, the text taking the keys."""
        s = self.session
        s.click(s.wait_for(role="push button", name="Notes"))
        self.wait_for_notes_page()
        s.click(s.find(role="push button", name="New note"))
        title_field = self.wait_for_focus("Task title", "the new note's title field")
        s.type_text(title)
        s.key("Return")
        return title_field, self.wait_for_focus("Notes", "the new note's text")

    def wait_for_notes_page(self):
        s = self.session
        # The sidebar's Notes item is the selection, the toolbar names the
        # page and offers a new note.
        wait_until(lambda: s.find(role="push button", name="New note"), "the Notes page's New note button")
        wait_until(lambda: s.find(role="filler", name="Notes"), "the Notes page's title")

    def database(self):
        return os.path.join(os.environ["HOME"], ".local/share/WendrilApp-dev/wendril.sqlite3")

    def stored_task(self, title):
        """The task of that title as the database holds it, with the names of
        its home and goal, read beside the running program."""
        with sqlite3.connect("file:%s?mode=ro" % self.database(), uri=True, timeout=10) as db:
            db.row_factory = sqlite3.Row
            row = db.execute(
                "SELECT task.*, COALESCE(project.name, folder.name) AS home, goal.description AS goal FROM task"
                " LEFT JOIN project ON task.parentable_type = 'Project' AND project.id = task.parentable_id"
                " LEFT JOIN folder ON task.parentable_type = 'Folder' AND folder.id = task.parentable_id"
                " LEFT JOIN goal ON goal.id = task.goal_id WHERE task.title = ?", (title,)).fetchone()
        self.assertIsNotNone(row, "no task %r in the database" % title)
        return dict(row)

    def stored_rule(self, title):
        with sqlite3.connect("file:%s?mode=ro" % self.database(), uri=True, timeout=10) as db:
            db.row_factory = sqlite3.Row
            row = db.execute("SELECT recurrence_rule.* FROM task JOIN recurrence_rule"
                             " ON recurrence_rule.id = task.recurrence_rule_id WHERE task.title = ?",
                             (title,)).fetchone()
        self.assertIsNotNone(row, "no repeat rule for %r in the database" % title)
        return dict(row)

    @staticmethod
    def shown_date(field):
        """The date a date field shows ("Mar 19, 2027")."""
        try:
            return datetime.datetime.strptime(text_of(field).strip(), "%b %d, %Y").date()
        except ValueError:
            return None

    def run_server(self, database, calls):
        """wendril-mcp on the database file: initialize, then each tool call
        over standard input; returns the answers by id (10 for the first)."""
        agent = OutsideAgent(self.session, database)
        try:
            return {10 + index: agent.call(tool, arguments) for index, (tool, arguments) in enumerate(calls)}
        finally:
            agent.close()

    # --- the journeys -----------------------------------------------------------

    def test_SignIn(self):
        s = self.session
        s.start_program(development=False, seed=False)
        email = s.wait_for(role="text", name="Email", timeout=40)
        # As a screen reader reads it: a heading, two links, no dot.
        s.wait_for(role=pyatspi.ROLE_HEADING, contains="Three things today")
        self.assertEqual(len(s.find_all(role=pyatspi.ROLE_LINK)), 2)
        self.assertEqual(walk_faults(s.app), [])
        link = self.ask_for_a_sign_in_link(email)
        self.assertIn('POST /api/v1/users/auth/generate_code {"email":"someone@example.com"}',
                      s.backend_requests())
        s.wait_for(role="push button", name="Use a different email")
        s.wait_for(role=pyatspi.ROLE_HEADING, name="Check your email")
        self.assertEqual(walk_faults(s.app), [])

        s.open_link(link)
        # The first sync's screen gives way to the main view: the fake's
        # pillars in the sidebar, its tasks in today's plan.
        # On a busy machine the screen can come and go between two looks at
        # the window: either it or the main view after it is what follows.
        wait_until(lambda: s.find(name="Getting your tasks…") or s.find(role="push button", name="Health"),
                   "the first sync's screen or the main view", timeout=40)
        wait_until(lambda: s.find(name="Getting your tasks…") is None, "the first sync's screen to go", timeout=40)
        s.wait_for(role="push button", name="Health", timeout=40)
        s.wait_for(role="push button", name="Craft")
        # A new account's first day: the Big 3 task on the page's first line,
        # the other one under OTHER.
        s.wait_for(contains="Stretch for ten minutes")
        wait_until(lambda: self.stands_under("Sand the oak shelf", "OTHER"), "the fake's Other task")
        self.assertIsNone(s.find(role="push button", name="Continue"))
        requests = s.backend_requests()
        self.assertIn("GET /api/v1/users/auth/fake-user-1/fake-link-token", requests)
        self.assertTrue(any(line.startswith("GET /api/v1/tasks?") for line in requests))
        self.assertTrue(any(line.startswith("GET /api/v1/folders?") for line in requests))

    def test_AddTaskWithTheKeyboard(self):
        self.start_seeded()
        self.add_task()

    def test_PlanIntoTheBigThree(self):
        self.start_seeded()
        self.add_task()
        # The sample day's Big 3 is full: one of its tasks goes to Other
        # first, the same way.
        self.assertEqual(len(self.section_rows("DAILY BIG 3")), 3)
        self.select("Morning run — 5K")
        self.session.chord("Ctrl", "Shift", "p")
        wait_until(lambda: self.stands_under("Morning run — 5K", "OTHER"), "the run moved to Other")
        self.select(NEW_TITLE)
        self.session.chord("Ctrl", "Shift", "p")
        wait_until(lambda: self.stands_under(NEW_TITLE, "DAILY BIG 3"), "the new task under DAILY BIG 3")
        self.assertFalse(self.stands_under(NEW_TITLE, "OTHER"))

    def test_CompleteWithTheCheckbox(self):
        self.start_seeded()
        self.add_task()
        self.complete(NEW_TITLE)

    def test_UndoTheCompletion(self):
        self.start_seeded()
        self.add_task()
        self.complete(NEW_TITLE)
        self.assertIn("Undo Complete", self.menu_items("Edit"))
        self.session.chord("Ctrl", "z")
        wait_until(lambda: ", completed," not in name_of(self.row(NEW_TITLE)), "the task open again")
        box = self.session.find(role="check box", root=self.row(NEW_TITLE))
        self.assertEqual(name_of(box), "Mark as complete")
        self.assertFalse(box.getState().contains(pyatspi.STATE_CHECKED))

    def test_CommandBarOpensNotes(self):
        self.start_seeded()
        self.open_notes_with_the_command_bar()
        self.assertIsNone(self.section_header("DAILY BIG 3"))

    def test_WriteANote(self):
        s = self.session
        self.start_seeded()
        title, body = self.new_note("Paint colours for the hall")
        s.type_text("Sage green, two coats")
        wait_until(lambda: text_of(title) == "Paint colours for the hall", "the note's first line")
        wait_until(lambda: text_of(body) == "Sage green, two coats", "the note's second line")
        row = self.wait_for_row("Paint colours for the hall")

        self.assertEqual(s.stop_program(), 0)
        s.start_program(development=True, seed=True)
        s.do_action(s.wait_for(role="push button", name="Notes", timeout=40))
        self.wait_for_notes_page()
        row = self.wait_for_row("Paint colours for the hall")
        s.click(row)
        wait_until(lambda: any(text_of(node) == "Paint colours for the hall"
                               for node in s.find_all(role="text", name="Task title")), "the note's title kept")
        wait_until(lambda: any(text_of(node) == "Sage green, two coats"
                               for node in s.find_all(role="text", name="Notes")), "the note's text kept")

    def test_OutsideChange(self):
        s = self.session
        self.start_seeded()
        s.do_action(s.wait_for(role="push button", contains="Inbox, "))
        # The Inbox's list of rows, read alone: a walk of the whole window
        # takes too long to see a change within the second.
        rows = self.wait_for_row("Look into new CI pipeline").parent

        def shown_titles():
            return [name_of(node).split(",", 1)[0] for node in children(rows) if is_showing(node)]

        database = self.database()
        self.assertTrue(os.path.exists(database))
        answers = self.run_server(database, [
            ("create_task", {"title": "Call the plumber"}),
            ("update_title", {"task_id": "t-i1", "title": "Look into the new build machines"}),
        ])
        written = time.monotonic()
        for index in (10, 11):
            self.assertNotIn("error", answers[index])
            self.assertFalse(answers[index]["result"].get("isError", False), answers[index])
        wait_until(lambda: {"Call the plumber", "Look into the new build machines"} <= set(shown_titles()),
                   "both changes in the window", timeout=1.0, interval=0.02)
        shown_after = time.monotonic() - written
        print("Both changes showed %.0f ms after the last answer" % (shown_after * 1000), file=sys.stderr)
        self.assertLess(shown_after, 1.0)
        self.assertNotIn("Look into new CI pipeline", shown_titles())
        # The rows are the ones the whole window shows.
        self.assertTrue(self.row("Call the plumber") and self.row("Look into the new build machines"))

    def test_EscapeInTheAssistant(self):
        s = self.session
        self.start_seeded(assistant=True)
        self.select("Morning run — 5K")
        # The detail panel's sparkle, clicked: the assistant opens on the
        # task's thread, its composer taking the keys.
        s.click(s.wait_for(role="push button", name="Switch to Pemmo AI"))
        s.wait_for(role="push button", name="Task: Morning run — 5K")
        self.wait_for_focus("Message", "the assistant's message field")
        # Escape steps back to the planning thread, whose header is the
        # assistant's own name, and lets the task go.
        s.key("Escape")
        wait_until(lambda: s.find(role="push button", name="Task: Morning run — 5K") is None,
                   "the task's thread to give way")
        panel = s.wait_for(role="filler", name="Pemmo")
        s.wait_for(role="push button", name="Pemmo", root=panel)
        wait_until(lambda: not self.row("Morning run — 5K").getState().contains(pyatspi.STATE_SELECTED),
                   "the task no longer selected")
        self.assertIsNotNone(s.find(role="push button", name="Close Pemmo"))
        # On the planning thread, the next Escape closes the assistant.
        s.key("Escape")
        wait_until(lambda: s.find(role="push button", name="Close Pemmo") is None, "the assistant to close")

    def test_SendFeedback(self):
        s = self.session
        # The sample-data run sends none: it says so, and the text stays.
        self.start_seeded()
        self.choose_from_menu_bar("Help", "Send Feedback…")
        body = self.wait_for_focus("Feedback", "the feedback form's text")
        s.type_text("The week view froze")
        wait_until(lambda: text_of(body) == "The week view froze", "the typed feedback")
        s.click(s.wait_for(role="push button", name="Send"))
        s.wait_for(contains="Feedback needs the Wendril backend, which this development run doesn't have.")
        self.assertEqual(text_of(body), "The week view froze")
        self.assertEqual(s.backend_requests(), [])
        s.stop_program()

        # Signed in, it reaches the backend.
        self.start_signed_in()
        self.choose_from_menu_bar("Help", "Send Feedback…")
        body = self.wait_for_focus("Feedback", "the feedback form's text")
        s.type_text("The week view froze after a sync")
        wait_until(lambda: text_of(body) == "The week view froze after a sync", "the typed feedback")
        s.click(s.wait_for(role="push button", name="Send"))
        sent = wait_until(lambda: next((line for line in s.backend_requests()
                                        if line.startswith("POST /api/v1/feedback")), None),
                          "the feedback at the backend")
        self.assertIn("The week view froze after a sync", sent)
        # The form goes and the window thanks the user.
        wait_until(lambda: s.find(role="text", name="Feedback") is None, "the feedback form to close")
        s.wait_for(contains="we read every one")

    def test_WeeklyReviewStaysDone(self):
        s = self.session
        # The user reviews the week on today's weekday (1 Sunday to 7
        # Saturday) and has never done it: today it is due.
        weekday = datetime.date.today().isoweekday() % 7 + 1
        stored = {"settings.weeklyReviewDay": weekday}
        self.start_seeded(preferences=stored)
        s.click(s.wait_for(role="push button", name=WEEKLY_REVIEW_DUE, timeout=40))
        done = s.wait_for(role="push button", name="Done")
        s.click(done)
        wait_until(lambda: s.find(role="push button", name="Done") is None, "the weekly review to close")
        wait_until(lambda: s.find(role="push button", name=WEEKLY_REVIEW_DUE) is None, "the due line to go")

        self.assertEqual(s.stop_program(), 0)
        self.assertEqual(s.read_preferences().get("lastWeeklyReviewDate"), datetime.date.today().isoformat())
        self.start_seeded(preferences=stored)
        # The day's page as the first launch showed it, without the line.
        self.wait_for_row("Morning run — 5K")
        stays_false(lambda: s.find(role="push button", name=WEEKLY_REVIEW_DUE), "the weekly review's due line")

    def test_GoalRenameEndsOnAClickOnEmptySpace(self):
        s = self.session
        self.start_seeded()
        s.chord("Ctrl", "0")
        s.click(s.wait_for(role="push button", name="Read 12 books this year"))
        field = self.wait_for_focus("Goal title", "the goal's rename field")
        s.type_text(" twice")
        wait_until(lambda: text_of(field) == "Read 12 books this year twice", "the draft in the rename field")
        # The sidebar's empty stretch above its footer takes no keyboard.
        settings = s.wait_for(role="push button", name="Settings")
        x, y = s.center(settings)
        s.click_at(x, y - 40)
        s.type_text("xyz")

        def stored():
            with sqlite3.connect("file:%s?mode=ro" % self.database(), uri=True, timeout=10) as db:
                return db.execute("SELECT description FROM goal WHERE id = 'g-personal'").fetchone()[0]
        wait_until(lambda: stored() == "Read 12 books this year twice", "the draft saved")
        wait_until(lambda: s.find(role="text", name="Goal title") is None, "the rename field to close")
        stays_false(lambda: stored() != "Read 12 books this year twice", "a title with the keys typed after the click")

    def test_TypeIntoEveryPicker(self):
        s = self.session
        self.start_seeded()
        self.select("Morning run — 5K")

        def type_into(opener, popover, typed):
            """A click on the property row, then the keys at once, before
            anything is waited for: every one reaches the picker's search."""
            s.click(s.wait_for(role="push button", name=opener))
            s.type_text(typed)
            card = s.wait_for(role="filler", name=popover)
            wait_until(lambda: text_of(self.focused_text()) == typed, "%r in the %s picker's search" % (typed, popover))
            return card

        type_into("When: Today", "When", "tom")
        s.key("Return")
        s.wait_for(role="push button", name="When: Tomorrow")
        wait_until(lambda: s.find(role="filler", name="When") is None, "the When picker to close")

        type_into("Add deadline", "Deadline", "fri")
        s.key("Return")
        wait_until(lambda: s.find(role="push button", contains="Deadline: "), "the task's deadline")
        wait_until(lambda: s.find(role="filler", name="Deadline") is None, "the Deadline picker to close")

        card = type_into("Move: Running Plan", "Move", "client")
        wait_until(lambda: s.find(role="push button", name="Move to Running Plan", root=card) is None,
                   "the homes narrowed to the typed name")
        s.click(s.wait_for(role="push button", name="Move to Client Project", root=card))
        s.wait_for(role="push button", name="Move: Client Project")

        card = type_into("Add goal", "Goal", "half mara")
        s.click(s.wait_for(role="push button", name="Run a half marathon in September", root=card))
        wait_until(lambda: s.find(role="filler", name="Goal") is None, "the Goal picker to close")
        s.wait_for(role="push button", name="Goal: Run a half marathon in September")

        # The four choices are the task's in the database.
        stored = self.stored_task("Morning run — 5K")
        tomorrow = datetime.date.today() + datetime.timedelta(days=1)
        self.assertEqual(local_day(stored["planned_at"]), tomorrow, stored)
        self.assertIsNotNone(stored["due_at"], stored)
        self.assertEqual((stored["parentable_type"], stored["home"]), ("Project", "Client Project"), stored)
        self.assertEqual(stored["goal"], "Run a half marathon in September", stored)


    def test_PickerKeysMoveTheFocusAScreenReaderReads(self):
        """The Repeat picker's highlighted preset and the month calendar's
        day under the arrow keys are what the tree reads as focused."""
        s = self.session
        self.start_seeded()
        self.select("Morning run — 5K")

        def focused_button():
            for node in s.find_all(role="push button"):
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return name_of(node)
            return None

        s.click(s.wait_for(role="push button", name="Add repeat"))
        s.wait_for(role="filler", name="Repeat")
        wait_until(lambda: focused_button() == "Every Day", "Every Day read as focused")
        s.key("Down")
        wait_until(lambda: focused_button() == "Every Weekday", "Every Weekday read as focused")
        s.key("Escape")
        wait_until(lambda: s.find(role="filler", name="Repeat") is None, "the Repeat picker to close")

        s.click(s.wait_for(role="push button", name="When: Today"))
        s.click(s.wait_for(role="push button", name="Show full calendar"))
        s.wait_for(role="push button", name="Back")
        def day_name(day):
            return "%s %d %s %d" % (day.strftime("%A"), day.day, day.strftime("%B"), day.year)
        today = datetime.date.today()
        tomorrow = today + datetime.timedelta(days=1)
        wait_until(lambda: focused_button() == day_name(today), "today read as focused")
        s.key("Right")
        wait_until(lambda: focused_button() == day_name(tomorrow), "tomorrow read as focused")
        s.key("Escape")
        s.key("Escape")
        wait_until(lambda: s.find(role="filler", name="When") is None, "the When picker to close")

    def focused_object(self):
        """What a screen reader reads as focused: the innermost shown node
        of the program that holds the focused state."""
        found = None
        for node in self.session.find_all():
            if safe(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), False):
                found = node
        return found

    def described_focus(self):
        """The focused object with the names of the nodes it stands in."""
        node = self.focused_object()
        if node is None:
            return "nothing"
        path = []
        at = node
        while at is not None and len(path) < 8:
            path.append("%s %r" % (safe(lambda: at.getRoleName()), name_of(at)))
            at = safe(lambda: at.parent, None)
        return " in ".join(path)

    def wait_for_focused(self, matches, what):
        """The focused object once `matches` accepts it; the journey fails
        naming `what` and what was read instead."""
        try:
            return wait_until(lambda: (lambda node: node if node is not None and matches(node) else None)(
                self.focused_object()), what, timeout=15)
        except AssertionError:
            raise AssertionError("%s: read as focused is %s" % (what, self.described_focus()))

    def focused_row(self, title=None, selected=None):
        """A task row read as focused (of that title, selected or not when
        asked)."""
        sidebar = {"Inbox", "Today", "Planner", "All", "Upcoming", "Someday", "Waiting", "Notes", "Logbook", "Trash"}

        def matches(node):
            name = name_of(node)
            if role_of(node) not in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON) \
                    or not node.getState().contains(pyatspi.STATE_SELECTABLE):
                return False
            if name.split(",")[0] in sidebar:
                return False
            if title is not None and not (name == title or name.startswith(title + ",")):
                return False
            if selected is not None and node.getState().contains(pyatspi.STATE_SELECTED) != selected:
                return False
            return True
        return matches

    def test_TheKeyboardStaysWhereAScreenReaderReads(self):
        """After each move a screen reader has a focused object to read: a
        page changed by the keys, the Go menu or the sidebar, the arrows'
        selection, the sort card gone, the command bar's entry, the weekly
        review done, and a batch calendar's day."""
        s = self.session
        # The weekly review is due today.
        weekday = datetime.date.today().isoweekday() % 7 + 1
        self.start_seeded(preferences={"settings.weeklyReviewDay": weekday})
        s.activate()

        # Ctrl+1 from Today: the Inbox's first row; Down selects it and it
        # stays the focused object, as does the next one.
        s.chord("Ctrl", "1")
        s.wait_for(role="push button", name="Sort one by one")
        self.wait_for_focused(self.focused_row(), "the Inbox's row after Ctrl+1")
        s.key("Down")
        first = self.wait_for_focused(self.focused_row(selected=True), "the row Down selected")
        first_title = name_of(first).split(",")[0]
        s.key("Down")
        second = self.wait_for_focused(self.focused_row(selected=True), "the next row Down selected")
        self.assertNotEqual(name_of(second).split(",")[0], first_title)
        s.key("Escape")

        # The Go menu's Trash: the page, read by its title.
        self.choose_from_menu_bar("Go", "Trash")
        self.wait_for_focused(lambda node: name_of(node) == "Trash"
                              and role_of(node) not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON),
                              "the Trash page after Go, Trash")

        # The sidebar's Inbox, the sort card, Escape: back on the Inbox's row.
        s.click(wait_until(lambda: next((node for node in s.find_all(role="push button", contains="Inbox")
                                         if name_of(node).split(",")[0] == "Inbox"), None), "the sidebar's Inbox"))
        s.click(s.wait_for(role="push button", name="Sort one by one"))
        wait_until(lambda: s.find(contains="Skip"), "the sort card")
        s.key("Escape")
        wait_until(lambda: s.find(role="push button", name="Sort one by one"), "the sort card to go")
        self.wait_for_focused(self.focused_row(), "the Inbox's row after the sort card")

        # The command bar from a task's notes: the task opened, its row read.
        s.chord("Ctrl", "2")
        self.wait_for_row("Morning run — 5K")
        self.select("Morning run — 5K")
        notes = s.wait_for(role="text", name="Notes")
        s.click(notes)
        self.wait_for_focus("Notes", "the task's notes")
        s.chord("Ctrl", "k")
        self.wait_for_focus("Search", "the command bar's search field")
        s.type_text("dentist")
        wait_until(lambda: s.find(contains="Schedule dentist appointment", root=None), "the task among the results")
        s.key("Return")
        self.wait_for_focused(self.focused_row("Schedule dentist appointment"), "the task the bar opened")
        s.key("space")
        stays_false(lambda: s.find(role="text", name="Search"), "the command bar reopened by a Space", seconds=1.0)
        s.key("Escape")

        # The weekly review done, then Ctrl+2: Today's row.
        s.click(s.wait_for(role="push button", name=WEEKLY_REVIEW_DUE, timeout=40))
        s.click(s.wait_for(role="push button", name="Done"))
        wait_until(lambda: s.find(role="push button", name="Done") is None, "the weekly review to close")
        s.chord("Ctrl", "2")
        self.wait_for_focused(self.focused_row(), "Today's row after the review and Ctrl+2")

        # Two rows, the batch panel's Schedule: its calendar's day is read.
        self.select("Morning run — 5K")
        row = self.wait_for_row("Review client proposal")
        x, y = s.center(row)
        Atspi.generate_keyboard_event(KEYCODES["Ctrl"], None, Atspi.KeySynthType.PRESS)
        s.click_at(x, y)
        Atspi.generate_keyboard_event(KEYCODES["Ctrl"], None, Atspi.KeySynthType.RELEASE)
        s.click(wait_until(lambda: next((node for node in s.find_all(role="push button", contains="Schedule")
                                         if name_of(node).startswith("Schedule") and "," not in name_of(node)), None),
                           "the batch panel's Schedule button"))
        today = datetime.date.today()
        day = "%s %d %s %d" % (today.strftime("%A"), today.day, today.strftime("%B"), today.year)
        self.wait_for_focused(lambda node: name_of(node) == day, "today in the batch calendar")
        s.key("Escape")

    # --- the keyboard alone ------------------------------------------------------

    def stop_here(self):
        """The focused object and where it stands, once it has stayed put for
        a moment: a stop the window's rule moves on from fails the journey."""
        s = self.session
        node = self.focused_control(self.wait_for_focused(lambda node: True, "a focused object"))
        where = s.center(node)
        name = name_of(node)
        s.settle(0.3)
        again = self.focused_control(self.focused_object())
        self.assertTrue(again is not None and name_of(again) == name and s.center(again) == where,
                        "the keyboard landed on %r and then moved on by itself to %s"
                        % (name, self.described_focus()))
        self.assertTrue(name, "an unnamed stop: %s" % self.described_focus())
        return node

    def focused_control(self, node):
        """The control a focused node belongs to: a text field's unnamed
        viewport is read as the field around it."""
        while node is not None and not name_of(node):
            parent = safe(lambda: node.parent, None)
            if parent is None or not safe(lambda: parent.getState().contains(pyatspi.STATE_FOCUSED), False):
                break
            node = parent
        return node

    def edge(self, node):
        """The screen's pixels one in from the top edge of `node`, where the
        kit's focus ring runs."""
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        rows = self.session.screen_rows(extents.y + 1, extents.y + 2, extents.x + 8, extents.x + extents.width - 8)
        return rows[0] if rows else []

    def assert_ringed(self, node, ringed_edge, what):
        """The ring was drawn on `node` while it had the keyboard: its top
        edge then (`ringed_edge`) differs along most of its length from the
        same edge now that the keyboard has left it; font-independent, and
        whatever the scheme's colours."""
        def differs():
            now = self.edge(node)
            if not now or len(now) != len(ringed_edge):
                return None
            changed = sum(1 for a, b in zip(now, ringed_edge) if sum(abs(x - y) for x, y in zip(a, b)) > 40)
            return changed > len(now) * 0.6
        wait_until(differs, "the ring of %s drawn while it had the keyboard" % what, timeout=5)

    def tab_through(self, until, limit, backwards=False):
        """Tab (Shift+Tab) from stop to stop until `until` accepts one;
        each stop stays put and is named. Gives back the stops, each with
        its top edge as drawn while it had the keyboard."""
        s = self.session
        stops = []
        for _ in range(limit):
            if backwards:
                s.chord("Shift", "Tab")
            else:
                s.key("Tab")
            node = self.stop_here()
            stops.append((node, name_of(node), self.edge(node)))
            if until(node):
                return stops
        self.fail("Tab never reached the stop looked for; it went through %r" % [name for _, name, _ in stops])

    def test_TheKeysAloneWalkEveryRegion(self):
        """By the keys alone: Tab goes through Today's header and every row
        into the panel and back, each row ringed as it has the keyboard;
        tomorrow's page lets Tab through and out; Alt and Down open the
        first menu; the Menu key opens a row's menu on its first item; a
        task whose title cannot be edited takes the keyboard when the
        command bar opens it. After each key the focused object is named,
        stays where it landed, and no key acts on a row not drawn focused."""
        s = self.session
        self.start_seeded()
        s.activate()
        row_stop = self.focused_row()
        first = self.wait_for_focused(row_stop, "Today's row at the first show")

        # Today with its first task open: Tab from the row on to the panel's
        # title; every row after it on the way, each ringed.
        s.key("Return")
        title = s.wait_for(role="text", name="Task title")
        self.wait_for_focused(row_stop, "the row opened keeps the keyboard")
        stops = self.tab_through(lambda node: role_of(node) == pyatspi.ROLE_TEXT and name_of(node) == "Task title",
                                 limit=60)
        rows = [(node, name, edge) for node, name, edge in stops if row_stop(node)]
        self.assertTrue(rows, "Tab reached no row on its way to the panel")
        for node, name, edge in rows:
            self.assert_ringed(node, edge, name)
        # Escape from the title closes the task: the keyboard back on its
        # row. Shift+Tab from there goes back through the day header's
        # buttons, drawn before the rows.
        s.key("Escape")
        wait_until(lambda: s.find(role="text", name="Task title") is None, "the panel to close")
        self.wait_for_focused(row_stop, "the row closed")
        names = [name for _, name, _ in self.tab_through(lambda node: name_of(node) == "Previous day", limit=60,
                                                         backwards=True)]
        for wanted in ("Add task on this day", "Next day"):
            self.assertIn(wanted, names)

        # A row reached by Tab draws its ring, and a Space opens that row.
        self.tab_through(row_stop, limit=20)
        s.key("Tab")
        row = self.wait_for_focused(row_stop, "a row after Tab")
        ringed = (row, name_of(row), self.edge(row))
        s.key("Tab")
        self.stop_here()
        self.assert_ringed(*ringed[:1], ringed[2], ringed[1])
        s.chord("Shift", "Tab")
        row = self.wait_for_focused(row_stop, "the row again after Shift+Tab")
        s.key("space")
        wait_until(lambda: self.row(ringed[1].split(",")[0]) is not None
                   and self.row(ringed[1].split(",")[0]).getState().contains(pyatspi.STATE_SELECTED),
                   "the ringed row opened by Space")
        s.key("Escape")
        wait_until(lambda: s.find(role="text", name="Task title") is None, "the panel to close")

        # Tomorrow's page: a candidate's controls by the arrows, the one
        # ringed read as focused under its row; then Tab goes through the
        # page's stops and out of it, to the sidebar's first stop.
        s.chord("Ctrl", "Right")
        wait_until(lambda: s.find(role="push button", name="Jump to today"), "tomorrow's page")
        self.tab_through(lambda node: name_of(node).startswith("Suggested: "), limit=40)
        s.key("Right")
        self.wait_for_focused(lambda node: name_of(node) == "Add" and role_of(node) == pyatspi.ROLE_PUSH_BUTTON
                              and name_of(safe(lambda: node.parent, None)).startswith("Suggested: "),
                              "the candidate's Add chip, under its row")
        s.key("Left")
        self.wait_for_focused(lambda node: name_of(node).startswith("Suggested: "), "the candidate's row again")
        self.tab_through(lambda node: name_of(node) == "Search", limit=40)

        # The menu bar: Alt, then Down opens the first menu; no task opens.
        # Back on Today, Shift+Tab from the window's first stop wraps to the
        # page's last stop, the line that folds the day's suggestions under
        # the rows, and on to the page's last row.
        s.chord("Ctrl", "Left")
        wait_until(lambda: s.find(role="push button", name="Jump to today") is None, "Today again")
        s.chord("Shift", "Tab")
        self.wait_for_focused(lambda node: name_of(node).endswith(" more for today"), "the line folding Today's suggestions")
        s.chord("Shift", "Tab")
        self.wait_for_focused(row_stop, "Today's last row")
        s.key("Alt")
        bar_title = self.wait_for_focused(lambda node: role_of(node) == pyatspi.ROLE_MENU_ITEM
                                          or role_of(node) == pyatspi.ROLE_MENU, "the menu bar's first title")
        s.key("Down")
        wait_until(lambda: [node for node in s.find_all(role="menu item", root=None)
                            if safe(lambda: node.parent is not None and node.parent != bar_title.parent, False)
                            and is_showing(node)], "the first menu open")
        self.assertIsNone(s.find(role="text", name="Task title"), "Down opened a task")
        s.key("Escape")
        s.key("Escape")
        self.wait_for_focused(row_stop, "the row once the menu bar let go")

        # The Menu key: the row's menu (a window the accessibility tree does
        # not list), its first item drawn active: the band of its first
        # item stands out from the menu's ground, text or no text.
        before = {window for window, *_ in popup_windows()}
        s.key("Menu")
        x, y, width, height = wait_until(
            lambda: next((geometry for window, *geometry in popup_windows() if window not in before), None),
            "the row's context menu")

        def mean(top):
            band = s.screen_rows(y + top, y + top + 6, x + 8, x + width - 8)
            pixels = [pixel for row in band for pixel in row]
            return [sum(pixel[i] for pixel in pixels) / max(1, len(pixels)) for i in range(3)]
        wait_until(lambda: sum(abs(a - b) for a, b in zip(mean(8), mean(height - 14))) > 60,
                   "the context menu's first item drawn active", timeout=5)
        s.key("Escape")
        self.wait_for_focused(row_stop, "the row after its menu")

        # The Inbox, Ctrl+K, an integration's task: its read-only title has
        # the keyboard, and a Space opens nothing else.
        s.chord("Ctrl", "1")
        self.wait_for_focused(row_stop, "the Inbox's row")
        s.chord("Ctrl", "k")
        self.wait_for_focus("Search", "the command bar's search field")
        s.type_text("Things: water ")
        wait_until(lambda: s.find(contains="Things: water the plants", root=None), "the task among the results")
        s.key("Return")
        self.wait_for_focused(lambda node: name_of(node).startswith("Things: water the plants")
                              and not row_stop(node), "the task opened, its title in the panel")
        self.stop_here()
        s.key("space")
        stays_false(lambda: not self.focused_object() or not name_of(self.focused_object()).startswith(
            "Things: water the plants"), "the keyboard leaving the task opened", seconds=1.0)

    def test_TheEditMenuOfAPickersFieldTakesItsKeys(self):
        """The Menu key in the When picker's field opens the field's edit
        menu over the picker on its first item, heard as the focus, and the
        arrows move among its items, each heard. In the empty field nothing
        in it can be chosen: the keys still reach its items, heard as
        unavailable, Return runs none, and Escape gives the field the
        keyboard back. With text typed, Return on Select All selects it. The
        keys come from the X server, as a person's do."""
        s = self.session
        self.start_seeded()
        s.activate()
        s.chord("Ctrl", "2")
        s.key("Down")
        self.wait_for_focused(self.focused_row(selected=True), "the day page's first row")
        s.chord("Ctrl", "Shift", "s")
        s.wait_for(role="filler", name="When")
        field = self.wait_for_focus("When", "the When picker's field")
        ear = FocusEar(s.program.pid)
        self.addCleanup(ear.close)
        before = {window for window, *_ in popup_windows()}

        def menu_shown():
            return [window for window, *_ in popup_windows() if window not in before]

        def heard_after(keys, item, available, what):
            ear.start()
            for key in keys:
                s.key(key)
            heard = ear.wait_for(lambda heard: heard.role == pyatspi.ROLE_MENU_ITEM
                                 and heard.name.replace("&", "").startswith(item))
            self.assertIsNotNone(heard, "%s: heard %r" % (what, ear.since()))
            self.assertEqual(pyatspi.STATE_SENSITIVE in heard.states, available, "%s: %r" % (what, heard.states))

        # The empty field, and nothing on the clipboard of the journey's own
        # display: every item disabled.
        heard_after(["Menu"], "Undo", False, "the menu's first item as it opens")
        self.assertTrue(menu_shown(), "no menu is shown")
        heard_after(["Down"], "Redo", False, "Down to the next item")
        heard_after(["Up", "Up"], "Select All", False, "Up round to the last item")
        s.key("Return")
        stays_false(lambda: not menu_shown(), "the menu closed by Return on an item that cannot be chosen",
                    seconds=1.0)
        ear.start()
        s.key("Escape")
        wait_until(lambda: not menu_shown(), "the menu to close on Escape")
        self.assertIsNotNone(s.find(role="filler", name="When"), "the menu's keys closed the picker")
        self.wait_for_focus("When", "the keyboard back in the field after Escape")
        self.assertEqual(text_of(field), "")

        # Typed text: Undo and Select All can be chosen.
        s.type_text("zz")
        wait_until(lambda: text_of(field) == "zz", "the typed text in the field")
        heard_after(["Menu"], "Undo", True, "the first item of the menu over typed text")
        heard_after(["Up"], "Select All", True, "Up to the last item")
        s.key("Return")
        wait_until(lambda: not menu_shown(), "the menu to close on Return")
        wait_until(lambda: safe(lambda: field.queryText().getNSelections(), 0) == 1
                   and tuple(field.queryText().getSelection(0)) == (0, 2), "the field's text selected")
        self.assertIsNotNone(s.find(role="filler", name="When"), "the menu's keys closed the picker")
        self.wait_for_focus("When", "the keyboard back in the field after Return")

    def test_RepeatWithTheMouse(self):
        s = self.session
        self.start_seeded()
        self.select("Morning run — 5K")
        s.click(s.wait_for(role="push button", name="Add repeat"))
        s.click(s.wait_for(role="push button", name="Custom…"))
        editor = s.wait_for(role="filler", name="Repeat")

        # The Unit menu, read by the unit it shows, a window of its own: day,
        # week, month, year.
        units = ("day", "week", "month", "year", "days", "weeks", "months", "years")
        unit = s.open_popup_menu(wait_until(lambda: next((node for node in s.find_all(role="push button", root=editor)
                                                          if name_of(node) in units), None), "the Unit menu"))
        s.click_menu_item(unit, 1, 4)
        chip = s.wait_for(role="check box", name="Tuesday", root=editor)
        self.assertIsNotNone(s.find(role="push button", name="Done", root=editor), "the menu closed the editor")

        # Tuesday and Thursday, whatever day the editor started on.
        wanted = {"Tuesday", "Thursday"}
        for day in ("Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"):
            chip = s.find(role="check box", name=day, root=editor)
            if chip.getState().contains(pyatspi.STATE_CHECKED) != (day in wanted):
                s.click(chip)
        wait_until(lambda: {day for day in ("Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                            "Sunday")
                            if s.find(role="check box", name=day, root=editor).getState()
                            .contains(pyatspi.STATE_CHECKED)} == wanted, "Tuesday and Thursday picked")

        # The Ends menu (never, on date), then the month calendar: two weeks
        # on from the date it offers.
        ends = s.open_popup_menu(s.wait_for(role="push button", name="Never", root=editor))
        s.click_menu_item(ends, 1, 2)
        field = s.wait_for(role="spin button", name="End date", root=editor)
        offered = wait_until(lambda: self.shown_date(field), "the offered end date")
        before = {window for window, *_ in popup_windows()}
        # The calendar button beside the field opens the month calendar,
        # its keys on the offered date.
        s.click(s.wait_for(role="push button", name="Choose the end date", root=editor))
        wait_until(lambda: [window for window, *_ in popup_windows() if window not in before], "the calendar")
        s.key("Down")
        s.key("Down")
        s.key("Return")
        until = offered + datetime.timedelta(days=14)
        wait_until(lambda: self.shown_date(field) == until, "the end date two weeks later")

        s.click(s.find(role="push button", name="Done", root=editor))
        wait_until(lambda: s.find(role="filler", name="Repeat") is None, "the repeat editor to close")
        # The detail panel's repeat row says the rule; the database holds it.
        s.wait_for(role="push button", name="Repeat: Weekly on Tue, Thu")
        rule = self.stored_rule("Morning run — 5K")
        self.assertEqual((rule["freq"], rule["interval"]), ("weekly", 1), rule)
        # Weekdays as bits from Monday up: Tuesday 2, Thursday 8.
        self.assertEqual(rule["by_weekday"], 2 | 8, rule)
        self.assertTrue(str(rule["until_date"]).startswith(until.isoformat()), rule)


    def test_DragIntoTheBigThree(self):
        s = self.session
        self.start_seeded()
        # A place in the full Big 3 first: the run goes to Other.
        self.select("Morning run — 5K")
        s.chord("Ctrl", "Shift", "p")
        wait_until(lambda: self.stands_under("Morning run — 5K", "OTHER"), "the run moved to Other")
        big3 = [name.split(",")[0] for name in self.section_rows("DAILY BIG 3")]
        self.assertEqual(len(big3), 2)
        top = self.row(big3[0]).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        below = self.row(big3[1]).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        between = (top.y + top.height + below.y) // 2
        shown = []

        def drop_line():
            """The rows of the screen, from the middle of the first row to the
            middle of the second, that a long accent-blue line crosses."""
            upper, lower = top.y + top.height // 2, below.y + below.height // 2
            rows = s.screen_rows(upper, lower, top.x, top.x + top.width)
            return [upper + index for index, row in enumerate(rows)
                    if sum(1 for r, g, b in row if b > 150 and b - r > 80) > top.width // 2]

        def look_while_holding():
            shown.extend(wait_until(drop_line, "the drop line between the first two rows", timeout=5))

        # Pressed on the Other row, moved in steps and released on the line
        # between the first two rows of the Big 3.
        s.drag(self.wait_for_row("Prepare investor deck"), top.x + top.width // 2, between,
               holding=look_while_holding)
        wait_until(lambda: self.stands_under("Prepare investor deck", "DAILY BIG 3"), "the deck in the Big 3")
        # It lands where the line showed: between the two.
        self.assertEqual([name.split(",")[0] for name in self.section_rows("DAILY BIG 3")],
                         [big3[0], "Prepare investor deck", big3[1]], "the line showed at rows %r" % shown)
        self.assertFalse(self.stands_under("Prepare investor deck", "OTHER"))

    def test_NoteTypedWhileAnotherProgramChangesIt(self):
        s = self.session
        self.start_seeded()
        _, body = self.new_note("Hall paint")
        note = wait_until(lambda: self.stored_task("Hall paint")["id"], "the note in the database")
        agent = OutsideAgent(s, self.database())
        self.addCleanup(agent.close)

        # The user types on, a key every tenth of a second, while the other
        # program writes the note's text: its write lands between two keys.
        typed = "Sage green, two coats"
        answer = []
        writing = threading.Thread(target=lambda: answer.append(agent.call(
            "update_description", {"task_id": note, "description": "Primer first"})))
        for index, letter in enumerate(typed):
            if index == len(typed) // 2:
                writing.start()
            s.type_text(letter)
            time.sleep(0.1)
        writing.join(WAIT)
        self.assertTrue(answer and "result" in answer[0] and not answer[0]["result"].get("isError"), answer)

        # Neither text is lost: the field and the database hold both, the
        # typed text first.
        def both(text):
            return text and typed in text and "Primer first" in text and text.index(typed) < text.index("Primer")
        wait_until(lambda: both(text_of(body)), "both texts in the note's field")
        wait_until(lambda: both(self.stored_task("Hall paint")["description"]), "both texts in the database")

    def test_SettingsShowTheAssistantsWrapUpHour(self):
        s = self.session
        # The assistant's key comes from the backend.
        self.start_signed_in(assistant=True)
        # The assistant's planning thread, its composer taking the keys.
        s.chord("Ctrl", "t")
        composer = self.wait_for_focus("Message", "the assistant's message field")
        # The window opens on its first section, where the wrap-up time is
        # 5 PM (in the locale's clock).
        self.choose_from_menu_bar("Wendril", "Settings…")
        settings = s.wait_for(role="filler", name="Settings")
        wrap_up = wait_until(lambda: hour_menu(s, settings), "the wrap-up time's menu")
        self.assertEqual(name_of(wrap_up), "Wrap-up time")
        self.assertIn(text_of(wrap_up), ("5:00 PM", "17:00"))
        # Back in the main window the user asks the assistant, the settings
        # window left open.
        s.click(composer)
        self.wait_for_focus("Message", "the assistant's message field, clicked")
        s.type_text("Move my wrap-up to 9 PM")
        wait_until(lambda: text_of(composer) == "Move my wrap-up to 9 PM", "the typed message")
        s.key("Return")
        s.wait_for(contains="your wrap-up is at 9 PM now", timeout=30)
        # The model's one tool call reached the settings window.
        wait_until(lambda: text_of(wrap_up) in ("9:00 PM", "21:00"), "9 PM in the settings window")
        self.assertTrue(is_showing(settings))
        self.assertEqual(s.read_preferences().get("settings.wrapUpHour"), 21)
        turns = [line for line in s.model_requests() if line.startswith("POST /v1/messages")]
        self.assertTrue(any('"tool_result"' in line for line in turns), turns)
        # Escape in the settings window closes it.
        s.click(s.wait_for(role="label", name="Wrap-up time", root=settings))
        wait_until(lambda: settings.getState().contains(pyatspi.STATE_ACTIVE), "the settings window active")
        s.key("Escape")
        wait_until(lambda: s.find(role="filler", name="Settings") is None, "the settings window to close")


def hour_menu(session, root):
    """The wrap-up time's drop-down under `root`, found by its name, as a
    screen reader finds it."""
    return session.find(role="combo box", name="Wrap-up time", root=root)


if __name__ == "__main__":
    unittest.main()
