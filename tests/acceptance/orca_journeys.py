"""The journeys Orca is heard through (orca_hears.py), and what each step
must make it say: a row's label, a toast's message, a picker's name, a
section's state, as the program is meant to give them to a person who
listens.

A step:
- `id`: its name in the report, and in PENDING;
- `press`: what the person does (keys; a click only where a journey has to
  get somewhere no key leads);
- `hear`: texts that must be said (each found in one utterance or across
  the run of them), or functions of the utterances;
- `not_hear`: texts that must not be;
- `changes`: the key changes the screen, so silence is a fault (by
  default, a judged step's);
- `judged`: false for a step that only gets the journey somewhere: what it
  must say is not asked, but the faults every step is held to still are.
"""

import re
import time

import pyatspi

from driver import name_of, role_of, wait_until


class Step:
    def __init__(self, id, press, hear=(), not_hear=(), changes=None, judged=True, quiet=0.8, timeout=6.0):
        self.id = id
        self.press = press
        self.hear = tuple(hear)
        self.not_hear = tuple(not_hear)
        self.changes = judged if changes is None else changes
        self.judged = judged
        self.quiet = quiet
        self.timeout = timeout


def keys(*chord):
    return lambda s: s.chord(*chord)


def presses(*steps):
    """Several presses in one step: each a key name or a chord tuple."""
    def press(s):
        for one in steps:
            if isinstance(one, tuple):
                s.chord(*one)
            else:
                s.key(one)
    return press


def then(*actions):
    def press(s):
        for action in actions:
            action(s)
    return press


def wait_for(**what):
    return lambda s: s.wait_for(**what)


def click(**what):
    return lambda s: s.click(s.wait_for(**what))


def typed(text):
    return lambda s: s.type_text(text)


def said_once(text):
    """The text said exactly once over the step's utterances."""
    def check(said):
        return sum(utterance.count(text) for utterance in said) == 1
    check.what = "%r said once" % text
    return check


def said_first(text):
    """The step's first utterance holds the text: what took the keyboard
    is heard by it before anything else."""
    def check(said):
        return bool(said) and text in said[0]
    check.what = "%r said first" % text
    return check


def said_with(*parts):
    """One utterance holding every part."""
    def check(said):
        return any(all(part in utterance for part in parts) for utterance in said)
    check.what = "one utterance with %s" % " and ".join(repr(part) for part in parts)
    return check


def rest(s):
    """Nothing open but the main window, the window active."""
    for _ in range(4):
        s.key("Escape")
    try:
        s.activate()
    except AssertionError:
        pass
    if s.find(role="push button", name="Add a goal"):
        s.chord("Ctrl", "0")


def open_settings(section):
    def press(s):
        if s.find(role="push button", name="General section") is None:
            s.chord("Ctrl", "comma")
        s.click(s.wait_for(role="push button", name=section))
        time.sleep(0.5)
    return press


def menu(title, item):
    def press(s):
        s.click(s.wait_for(role="menu item", name=title))
        s.do_action(s.wait_for(role="menu item", name=item))
    return press


def tab_until(text, limit=40, key=("Tab",)):
    """Tab (or the chord `key`) until Orca says `text`: a journey's way to a
    control by the keys alone. The controls passed on the way are other
    steps'."""
    def press(s):
        for _ in range(limit):
            s.ear.start_step()
            s.chord(*key)
            if s.ear.wait_for(lambda said: text in said, 0.5):
                return
            s.ear.settle(quiet=0.3, timeout=1.0)
            if any(text in said for said in s.ear.since()):
                return
        raise AssertionError("%r never heard after %d presses of %s" % (text, limit, "+".join(key)))
    return press


def until_shown(key, limit=12, **what):
    """Presses `key` until the node shows (at most `limit` times)."""
    def press(s):
        for _ in range(limit):
            s.key(key)
            time.sleep(0.3)
            if s.find(**what) is not None:
                return
        raise AssertionError("%r never shown" % (what,))
    return press


def focused_is(matches, what):
    def press(s):
        wait_until(lambda: next((node for node in s.find_all()
                                 if node.getState().contains(pyatspi.STATE_FOCUSED) and matches(node)), None), what)
    return press


# --- the journeys -----------------------------------------------------------------

def message(utterance):
    """An utterance without what Orca adds to a notification: its role
    before, the pause after."""
    text = utterance.strip()
    if text.startswith("notification "):
        text = text[len("notification "):]
    return text[:-1] if text.endswith(".") else text


def pattern(text, what=None):
    """A regular expression that one utterance (as `message` gives it)
    matches."""
    found = re.compile(text)

    def check(said):
        return any(found.search(message(utterance)) for utterance in said)
    check.what = what or "/%s/" % text
    return check


def not_only(text):
    """Something said besides `text`."""
    def check(said):
        return any(utterance.strip(" .") != text for utterance in said)
    check.what = "something besides %r" % text
    return check


SORT_PROGRESS = r", 1 of \d+"

ANNOUNCEMENTS = [
    # A page by its key: its first row, no container by its role alone.
    Step("inbox-by-ctrl-1", keys("Ctrl", "1"), hear=["Look into new CI pipeline"]),
    Step("inbox-first-down", keys("Down"), hear=[said_with("Look into new CI pipeline", "selected")],
         not_hear=["not selected"]),
    # The row moved to the Trash by its chord: the toast's message is heard
    # once, from the announcement, not again from the toast's label.
    Step("trash-a-row", keys("Ctrl", "Delete"), hear=[said_once("Moved to Trash")]),
    # The next row handed to someone by the waiting picker's keys: the
    # picker's field, and the toast that says where the task went.
    Step("waiting-picker", keys("Ctrl", "Alt", "w"), hear=["Who?"]),
    Step("waiting-typed", typed("Sam"), judged=False),
    Step("waiting-wait", keys("Return"), hear=[pattern(r"^Waiting on Sam until .+ \u00b7 in Waiting$", "the toast"),
                                              said_once("Waiting on Sam")]),
    # The sort card: the task in front and where the pass stands, each next
    # task, and how the pass ended.
    Step("sort-one-by-one", keys("Ctrl", "Shift", "1"), hear=[pattern(r"^[^,]+, 1 of \d+$",
                                                                      "the task in front, 1 of the count")]),
    Step("sort-skip", keys("Right"), hear=[pattern(r"^[^,]+, 2 of \d+$", "the next task, 2 of the count")]),
    # Return edits the task's title: the field heard by its name and hint
    # before its text.
    Step("sort-title-edit", keys("Return"), hear=[said_first("Title"), "Return saves, Escape cancels"]),
    Step("sort-title-escape", keys("Escape"), judged=False),
    Step("sort-skip-to-the-end", until_shown("Right", role="push button", name="Sort one by one"),
         hear=[pattern(r"^\d+ tasks? left to sort$", "how the pass ended")]),
    # A second pass, each task given to Today by its key: the Inbox empties
    # and says so.
    Step("deselect", keys("Escape"), judged=False),
    Step("sort-again", keys("Ctrl", "Shift", "1"), hear=[pattern(r", 1 of \d+$", "the task in front")]),
    Step("sort-to-today", keys("t"), hear=[pattern(r", 2 of \d+$", "the next task")]),
    Step("sort-to-today-to-the-end", until_shown("t", name="Inbox zero", limit=6),
         hear=[said_once("Inbox zero")]),
]

KEYS = [
    Step("inbox-first", keys("Ctrl", "1"), judged=False),
    # Done by its chord in the Inbox, the task leaves for the folded
    # "Finished today": its completion is heard, and the keyboard goes on
    # to the next row, not to the header. The header says whether its
    # section is open, and each change.
    Step("inbox-select", keys("Down"), judged=False),
    Step("inbox-complete", keys("Ctrl", "Shift", "space"),
         hear=[said_with("Look into new CI pipeline", "completed")], not_hear=["Finished today"]),
    Step("finished-today-header", tab_until("Finished today", limit=30),
         hear=["Finished today (1)", "collapsed"], not_hear=["expanded"]),
    Step("finished-today-open", keys("space"), hear=["expanded"], not_hear=["collapsed"]),
    Step("finished-today-shut", keys("space"), hear=["collapsed"], not_hear=["expanded"]),
    Step("today-by-ctrl-2", keys("Ctrl", "2"), hear=["Ship Wendril v2 design system"]),
    Step("first-down-selects", keys("Down"), hear=[said_with("Ship Wendril v2 design system", "selected")],
         not_hear=["not selected"]),
    # The row's menu by the Menu key: its first item, and nothing of the
    # window it opened over, as if it had closed.
    Step("row-menu-by-its-key", keys("Menu"), hear=[said_first("Complete")], not_hear=["frame"]),
    # Escape closes it with nothing chosen: the row it was opened on is
    # heard again, where the keyboard is.
    Step("row-menu-escape", keys("Escape"), hear=["Ship Wendril v2 design system"], not_hear=["Complete"]),
    Step("mark-complete", keys("Ctrl", "Shift", "space"),
         hear=[said_with("Ship Wendril v2 design system", "completed")], not_hear=["Finished today"]),
    Step("undo", keys("Ctrl", "z"), hear=["Ship Wendril v2 design system"]),
    Step("redo", keys("Ctrl", "Shift", "z"), hear=[said_with("Ship Wendril v2 design system", "completed")]),
    # The detail panel's pickers by their chords: each heard by what took
    # the keyboard, and back on Escape.
    Step("schedule-picker", keys("Ctrl", "Shift", "s"), hear=["When text"]),
    Step("schedule-picker-escape", keys("Escape"), hear=[]),
    Step("escape", keys("Escape"), judged=False),
    Step("all-by-ctrl-3", keys("Ctrl", "3"), hear=["Buy groceries"]),
    Step("select-all", keys("Ctrl", "a"), hear=[pattern(r"^\d+ tasks selected$", "the count selected")]),
    # The whole selection given to Today: the toast heard once, and no
    # count of the selection it ended.
    Step("add-selection-to-today", keys("Ctrl", "Up"),
         hear=[pattern(r"^Added \d+ tasks to today$", "the toast"), said_once("to today")],
         not_hear=["0 tasks selected"]),
    # Space on a row of a selection of several: the row alone chosen, said
    # once.
    Step("select-all-again", keys("Ctrl", "a"), hear=[pattern(r"^\d+ tasks selected$", "the count selected")],
         not_hear=["0 tasks selected"]),
    Step("space-on-a-row-of-several", keys("space"), hear=[said_once("selected")], not_hear=["tasks selected"]),
    Step("select-all-once-more", keys("Ctrl", "a"), judged=False),
    # Escape ends the selection: no count of nothing.
    Step("escape-all", keys("Escape"), not_hear=["0 tasks selected"], changes=False),
    # Ctrl+K: the search field that took the keyboard, each time.
    Step("command-bar", keys("Ctrl", "k"), hear=["Search"]),
    Step("command-bar-escape", keys("Escape"), judged=False),
    Step("command-bar-again", keys("Ctrl", "k"), hear=["Search"]),
    Step("command-bar-typed", typed("groc"), judged=False),
    Step("command-bar-closed-with-text", keys("Ctrl", "k"), judged=False),
    Step("command-bar-after-a-search", keys("Ctrl", "k"), hear=["Search"]),
    Step("command-bar-escape-again", keys("Escape"), judged=False),
    Step("whats-new", menu("Help", "What's New"), hear=["What's New"]),
    # Tab from Close: the notes' first line, read by its text.
    Step("whats-new-tab", keys("Tab"), hear=["Plan your day"], not_hear=["Close"]),
    Step("whats-new-close", rest, judged=False),
    Step("goals-panel", keys("Ctrl", "0"), hear=[pattern("Goals|Add a goal", "the Goals panel")]),
    Step("goal-review", then(click(role="push button", name="Start review")), judged=False),
    Step("goal-review-to-focus", keys("Return"), judged=False),
    # The focus step's stars by Tab: each a chosen item, heard by its name
    # and whether it is starred, and the one pressed heard again as it now
    # stands.
    Step("goal-review-star", tab_until("Focus: ", limit=8),
         hear=["Focus: ", "not selected radio button"], not_hear=["not checked", "check box"]),
    Step("goal-review-star-pressed", keys("space"),
         hear=[said_with("Remove from focus: "), pattern(r"^selected radio button$", "selected")],
         not_hear=["not selected", "check box"]),
    Step("goals-panel-close", rest, judged=False),
    # The sidebar's current page, reached from its rows by Shift+Tab: its
    # name and that it is the chosen one.
    Step("today-again", keys("Ctrl", "2"), judged=False),
    Step("sidebar-current-page", tab_until("Today, ", limit=40, key=("Shift", "Tab")),
         hear=["Today, ", pattern(r"^selected radio button$", "selected")], not_hear=["not selected"]),
]

SETTINGS = [
    Step("settings-open", keys("Ctrl", "comma"), hear=["General section", pattern(r"^selected radio button$",
                                                                                    "the chosen section")]),
    # Tab from the sections goes to a control of the page, never to the
    # page itself (which would say only "Settings").
    Step("settings-first-tab", keys("Tab"), hear=[not_only("Settings")], not_hear=["General section"]),
    Step("to-the-last-section", tab_until("Account section", limit=8), judged=False),
    # A section chosen by Space: heard chosen, once, whatever the page
    # scrolls past on its way.
    Step("account-section-chosen", keys("space"), hear=[said_once("selected")], not_hear=["not selected"]),
    # One key a step: each section passed is read by its name and state.
    Step("to-the-pemmo-section", keys("Up"), judged=False),
    Step("to-the-integrations-section", keys("Up"), judged=False),
    Step("to-the-pillars-section", keys("Up"), judged=False),
    Step("pillars-section-chosen", keys("space"), hear=[said_once("selected")], not_hear=["not selected"]),
    Step("back-to-the-integrations-section", keys("Down"), judged=False),
    Step("back-to-the-pemmo-section", keys("Down"), judged=False),
    Step("back-to-the-last-section", keys("Down"), judged=False),
    # Return chooses too, and is heard so, as Space is.
    Step("account-section-by-return", keys("Return"), hear=["Account section", said_once("selected")],
         not_hear=["not selected"]),
    Step("settings-page-is-no-stop", keys("Tab"), hear=["Minimal", not_only("Settings")]),
    # The appearance tiles: each by its name and whether it is the chosen
    # one, and the one chosen by the keys heard so.
    Step("appearance-light", tab_until("Light", limit=6), hear=["Light", pattern(r"selected radio button$", "its state")]),
    Step("appearance-light-chosen", keys("space"), hear=[pattern(r"^(notification )?(Light, )?selected", "chosen")],
         not_hear=["not selected"]),
    Step("appearance-dark", keys("Shift", "Tab"), hear=["Dark", "not selected"]),
    Step("to-the-wrap-up-time", tab_until("Wrap-up time"), judged=False),
    # Its list open: Space takes the highlighted hour, as Return does, and
    # Shift+Tab takes it and goes back to the control before; each heard.
    Step("wrap-up-time-list", keys("Alt", "Down"), hear=[pattern(r"^(5:00\sPM|17:00)$", "the hour chosen")]),
    Step("wrap-up-time-list-down", keys("Down"), hear=[pattern(r"^(6:00\sPM|18:00)$", "the next hour")]),
    Step("wrap-up-time-space", keys("space"), hear=["Wrap-up time", pattern(r"(6:00\sPM|18:00)", "the hour taken")]),
    Step("wrap-up-time-list-again", keys("Alt", "Down"), judged=False),
    Step("wrap-up-time-list-down-again", keys("Down"), judged=False),
    Step("wrap-up-time-shift-tab", keys("Shift", "Tab"), hear=[said_first("Weekly review")]),
    Step("back-to-the-wrap-up-time", keys("Tab"),
         hear=["Wrap-up time", pattern(r"(7:00\sPM|19:00)", "the hour taken")]),
    # The pillars' shares read as they show: each field by its name first,
    # its value once.
    Step("pillar-work-share", keys("Tab"), hear=[said_first("Work percentage"), said_once("40")],
         not_hear=["4 selected"]),
    Step("pillar-health-share", keys("Tab"), hear=[said_first("Health percentage"), said_once("30")],
         not_hear=["3 selected"]),
    Step("pillar-personal-share", keys("Tab"), hear=[said_first("Personal percentage"), said_once("30")],
         not_hear=["3 selected"]),
    # Settings, Goals: "Open goals" and the four goal-review menus.
    Step("open-goals", keys("Tab"), hear=["Open goals"]),
    Step("first-review-day", keys("Tab"), hear=["First goal review day"]),
    Step("first-review-month", keys("Tab"), hear=["First goal review month"]),
    Step("second-review-day", keys("Tab"), hear=["Second goal review day"]),
    Step("second-review-month", keys("Tab"), hear=["Second goal review month"]),
    # Its pop-up by the keys, a choice walked to and made: each heard.
    Step("second-review-month-menu", keys("Alt", "Down"), hear=["August"]),
    Step("second-review-month-down", keys("Down"), hear=["September"], not_hear=["August"]),
    Step("second-review-month-chosen", keys("Return"), hear=["September"]),
    # The API key field on its first visit, and its save's toast heard in
    # the settings window.
    Step("to-power-mode", tab_until("Power Mode"), judged=False),
    Step("power-mode-on", keys("space"), hear=["checked"]),
    Step("api-key-field", keys("Tab"), hear=["API key"]),
    Step("api-key-typed", typed("sk-ant-test-0123456789"), judged=False),
    Step("api-key-save-button", keys("Tab"), hear=["API key push button"]),
    Step("api-key-saved", keys("space"), hear=[said_once("API key saved")]),
]

# The detail panel's pickers, opened by their chords and by Tab from the
# row that holds the keyboard, walked and picked from by the keys: each
# heard once by its name and by the row the keys are on, and the keyboard
# heard back on the row that opened it after a pick.
ON_A_ROW = r"(push|radio) button$"

DAY = r"(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday) \d+ \w+ \d{4}"


PICKERS = [
    Step("pickers-today", keys("Ctrl", "2"), judged=False),
    Step("pickers-first-row", keys("Down"), judged=False),
    Step("pickers-when", keys("Ctrl", "Shift", "s"), hear=["When text"]),
    Step("pickers-when-escape", keys("Escape"), hear=["When:"]),
    Step("pickers-deadline-by-tab", keys("Tab"), hear=["Deadline"]),
    # Tab goes through the open picker's own controls before going on round.
    Step("pickers-deadline-close-by-tab", keys("Tab"), hear=["Close deadline picker push button"]),
    # The Repeat picker holds the keyboard itself: its name once, then the
    # row its keys are on.
    Step("pickers-repeat-by-tab", keys("Tab"), hear=[said_once("Repeat"), pattern(ON_A_ROW, "the row the keys are on")]),
    Step("pickers-repeat-to-the-first", presses(*["Up"] * 8), judged=False),
    Step("pickers-repeat-down", keys("Down"), hear=[pattern(ON_A_ROW, "the next row")]),
    Step("pickers-repeat-pick", keys("Return"), hear=["Repeat: "]),
    Step("pickers-goal-by-tab", keys("Tab"), hear=["Set goal... text"]),
    Step("pickers-goal-down", keys("Down"), hear=[pattern(ON_A_ROW, "the highlighted row")]),
    Step("pickers-goal-pick", keys("Return"), hear=["Goal: "]),
    Step("pickers-move", keys("Ctrl", "Shift", "m"), hear=["Move to... text"]),
    Step("pickers-move-down", keys("Down"), hear=["Move to Inbox"]),
    Step("pickers-move-pick", keys("Return"), hear=["Move: Inbox"]),
    Step("pickers-when-again", keys("Ctrl", "Shift", "s"), hear=["When text"]),
    Step("pickers-when-down", keys("Down"), hear=[pattern(ON_A_ROW, "the highlighted row")]),
    Step("pickers-when-pick", keys("Return"), hear=["When: "]),
    Step("pickers-deadline", keys("Ctrl", "Shift", "d"), hear=["Deadline"]),
    Step("pickers-deadline-down", keys("Down"), hear=[pattern(ON_A_ROW, "the highlighted row")]),
    Step("pickers-deadline-pick", keys("Return"), hear=["Deadline: "]),
    # The waiting picker's day choices by Tab from its field: a quick row
    # heard as a choice of one and chosen by Space, then the month
    # calendar by the day the keys are on, the arrows and Return.
    Step("pickers-waiting", keys("Ctrl", "Alt", "w"), hear=["Who?"]),
    Step("pickers-waiting-quick-row", tab_until("In 2 weeks", limit=8),
         hear=["In 2 weeks", pattern(r"^not selected radio button$", "not the chosen one")]),
    Step("pickers-waiting-quick-row-chosen", keys("space"), hear=[said_once("selected")], not_hear=["not selected"]),
    Step("pickers-waiting-calendar", keys("Tab"), hear=[pattern(DAY, "the day the keys are on")]),
    Step("pickers-waiting-calendar-right", keys("Right"), hear=[pattern(DAY, "the next day")]),
    Step("pickers-waiting-calendar-chosen", keys("Return"), hear=[pattern(DAY, "the day chosen")]),
    Step("pickers-waiting-on-round", keys("Tab"), hear=["Close the waiting picker"]),
]

def until_heard(key, heard, limit=4):
    """Presses `key` until Orca says something matching `heard` (at most
    `limit` times): the When picker's Down from its rows to its four weeks."""
    found = re.compile(heard)

    def press(s):
        for _ in range(limit):
            s.key(key)
            if s.ear.wait_for(lambda said: bool(found.search(said)), 1.0):
                return
    return press


# A key that changes what the screen shows is heard saying what it changed
# to: a page by its name and what the keyboard came to, a day stepped to, a
# panel closed, what Return would open in the command bar, the day the
# arrows are on in the When picker.
SILENCES = [
    # The menu bar by its keys: Alt+G opens the Go menu and it stays open,
    # its items heard by the arrows; Alt alone enters the bar and it keeps
    # the keys.
    Step("menu-go-by-alt-g", keys("Alt", "g"), hear=["Inbox"]),
    Step("menu-go-stays-open", keys("Down"), hear=["Sort Inbox"]),
    Step("menu-go-closed", presses("Escape", "Escape"), judged=False),
    Step("menu-bar-by-alt", keys("Alt"), hear=["Wendril"]),
    Step("menu-bar-keeps-the-keys", keys("Down"), hear=[pattern("Check for Updates|Settings", "the menu's first item")]),
    Step("menu-bar-left", presses("Escape", "Escape"), judged=False),
    # F10, this desktop's key for the menu bar: the first menu on its first
    # item, and the arrows go on through the bar.
    Step("menu-bar-by-f10", keys("F10"), hear=[pattern(r"\bSettings…", "the first menu's first item")]),
    Step("menu-bar-f10-next-menu", keys("Right"), hear=[pattern(r"\bNew Task\b", "the File menu's first item")]),
    Step("menu-bar-f10-left", presses("Escape", "Escape"), judged=False),
    Step("page-upcoming", keys("Ctrl", "4"), hear=[pattern(r"^Upcoming$", "the page's name")]),
    Step("page-trash-empty", keys("Ctrl", "9"),
         hear=[said_first("Trash"), pattern(r"^Trash is empty$", "the empty state's title")]),
    Step("page-all", keys("Ctrl", "3"), hear=[pattern(r"^All$", "the page's name")]),
    Step("page-today", keys("Ctrl", "2"), hear=[pattern(r"^Today$", "the page's name")]),
    Step("day-next", keys("Ctrl", "Right"), hear=[pattern(r"^Tomorrow, \w+day, \w+ \d+$", "tomorrow")],
         not_hear=[pattern(r"^Today$")]),
    Step("day-next-again", keys("Ctrl", "Right"), hear=[pattern(r"^In 2 days, \w+day, \w+ \d+$", "the day after")]),
    Step("day-back", keys("Ctrl", "Left"), hear=[pattern(r"^Tomorrow, ", "tomorrow again")]),
    # A candidate of tomorrow's: Right rings its controls in turn, each
    # heard by its name, and Left goes back to the row.
    Step("tomorrow-candidate", tab_until("Suggested: ", limit=40), judged=False),
    Step("tomorrow-candidate-add", keys("Right"), hear=[pattern(r"\bAdd\b", "the Add chip")],
         not_hear=[pattern(r"^Suggested: ")]),
    Step("tomorrow-candidate-date", keys("Right"), hear=[pattern("Another day…|New deadline…", "the date chip")]),
    Step("tomorrow-candidate-row", presses("Left", "Left"), hear=[pattern(r"Suggested: ", "the row again")]),
    Step("day-back-to-today", keys("Ctrl", "Left"), hear=[pattern(r"^Today$", "today")]),
    Step("planner", keys("Ctrl", "Shift", "2"), hear=[pattern(r"^Planner$", "the page's name")]),
    Step("planner-next-day", keys("Ctrl", "Right"),
         hear=[pattern(r"^(Tomorrow|In \d+ days), \w+day, \w+ \d+$", "the Planner's next day")]),
    Step("planner-day-back", keys("Ctrl", "Left"),
         hear=[pattern(r"^(Today|Tomorrow|In \d+ days)(, \w+day, \w+ \d+)?$", "the Planner's day before")]),
    # From the detail panel, a page by its key takes the keyboard.
    Step("panel-today", keys("Ctrl", "2"), judged=False),
    Step("panel-first-row", keys("Down"), judged=False),
    Step("panel-into", keys("Ctrl", "Return"), judged=False),
    Step("panel-page-by-key", keys("Ctrl", "3"), hear=[pattern(r"^All$", "the page's name")]),
    Step("goals-open", keys("Ctrl", "0"), hear=["Goals panel"]),
    Step("goals-close", keys("Ctrl", "0"), hear=[pattern(r"^Goals panel closed$", "the panel closed")]),
    # A goal added in the panel by the keys, and the title hint shown while
    # typing it.
    Step("goals-again", keys("Ctrl", "0"), hear=["Goals panel"]),
    Step("goals-add", tab_until("Add a goal", limit=40), judged=False),
    Step("goals-new-field", keys("space"), hear=["New goal"]),
    Step("goals-typed", typed("Read"),
         hear=[pattern(r"^Goal hint: Add a number or a date so you know when it's done\.?$", "the hint")]),
    Step("goals-added", keys("Return"), hear=[pattern(r"^Goal added: Read$", "the goal made")]),
    Step("goals-rest", rest, judged=False),
    # The feedback sheet's error line, said as it shows.
    Step("feedback-open", keys("Ctrl", "Shift", "slash"), judged=False),
    Step("feedback-typed", typed("It froze"), judged=False),
    Step("feedback-send", keys("Ctrl", "Return"),
         hear=["Feedback needs the Wendril backend, which this development run doesn't have"]),
    Step("feedback-rest", rest, judged=False),
    # Ctrl+K, typed: what Return would open.
    Step("bar", keys("Ctrl", "k"), hear=["Search"]),
    Step("bar-typed", typed("groc"), hear=["Buy groceries"]),
    Step("bar-cleared", keys("Escape"), judged=False),
    Step("bar-typed-nothing-found", typed("zzzqx"), hear=['Create "zzzqx"']),
    Step("bar-closed", presses("Escape", "Escape"), judged=False),
    # The When picker's four weeks by the arrows.
    Step("when-today", keys("Ctrl", "2"), judged=False),
    Step("when-row", keys("Down"), judged=False),
    Step("when-open", keys("Ctrl", "Shift", "s"), hear=["When text"]),
    Step("when-to-the-weeks", until_heard("Down", DAY), hear=[pattern(DAY, "a day of the four weeks")],
         not_hear=["When text"]),
    Step("when-next-day", keys("Right"), hear=[pattern(DAY, "the next day")], not_hear=["When text"]),
    Step("when-week-down", keys("Down"), hear=[pattern(DAY, "the day a week on")], not_hear=["When text"]),
    Step("when-day-picked", keys("Return"), hear=["When: "]),
]

JOURNEYS = {
    "announcements": ANNOUNCEMENTS,
    "keys": KEYS,
    "settings": SETTINGS,
    "pickers": PICKERS,
    "silences": SILENCES,
}

# Steps whose fault is known and not yet mended: read and reported as
# pending, not failing the run. A pending step that passes is named at the
# end, to be taken off the list.
PENDING = set()
