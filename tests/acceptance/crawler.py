"""The keyboard crawler: the real program walked by the keys alone, breadth
first, from each page and from each sheet, popover, menu and dialog the keys
reach, with every state judged as a person who cannot use a mouse meets it.

  crawler.py <group> [--orca]

From each start (a page by its chord from the shortcut table, a panel, a
sheet, a menu, a menu of the menu bar by its Alt letter), on the program
as started from the sample data with Today shown by Ctrl+2:
- Tab goes round the window until it comes back (each stop judged), and
  Shift+Tab once from where it came back;
- from the start and from stops of every kind Tab reached (a kind is a role
  in a region of a window) not yet walked in the run, Return, Space,
  Escape, the arrows, the Menu key and Shift+Tab; an arrow that moves the
  keyboard along a list is followed to the list's end; Return or Space that
  changed the data is followed by Ctrl+Z; a key that opens a window (a
  menu, a popover, a sheet, a dialog, an alert) not yet walked from a stop
  of that kind walks it the same way, one level down, and closes it by
  each of its buttons and by Escape.
A state is the active window, the shown windows and the focused object's
role, name and place. A stop is reached again through the accessibility
bus's focus request; where that does not lead back to it, from the stop it
was reached from and the keys from there; else from the start: the program
is brought back to where it started (its windows closed by Escape, then
Ctrl+2) when its database, its stored choices and its screen are what they
were just after it started, else started afresh, and the start's keys and
the stop's key path are pressed again.

After every key, over the accessibility bus and the virtual X server's frame
buffer:
1. something named, showing and of non-zero size in the active window has
   the keyboard, and a ring is drawn around it: the frame buffer's picture
   of its extents (and a few pixels round them) with the keyboard differs
   from the same picture once the keyboard has moved on, by more than a
   text field's caret;
2. every control the pointer can use in a start's state or a window it opens
   (shown, with an action) is reached by some key path;
3. Tab visits the stops of each region in the order drawn (top to bottom,
   then left to right by their extents);
4. no key loses what was typed (a marker typed into a sheet's field is still
   in the window, the database or the backend's requests afterwards), and a
   window closed by a key hands the keyboard back to a named control of the
   window it came from (a menu, to the control it was opened on).
With --orca, Debian's Orca listens (orca_ear.py) and each key is held to
what it said: a key that changed the screen (the frame buffer differs
outside the old and new focus, where the ring and the caret are drawn) or
moved the keyboard, with nothing said; a role or container said alone; the
same text said twice; a state said that the focused object does not have
after the key (selected, checked, expanded); a count of nothing. A key
Orca has to say nothing of is a space typed into a field (its key echo is
off here). Its walks go less far, so the reach (2) is left to the walks
without it. After each key the walk waits until Orca has handled the key
and every event it took in, by its own log.

Each violation is printed with its key path from the start ("Goals panel:
Menu, Down×3, Return, Escape → nobody has the keyboard"). Its signature (the
start and the text, no positions and no counts) is looked up in
crawler_pending.txt: a listed violation is reported as pending and does not
fail the run; a listed one of this group that no longer occurs fails it
("take it off the list"). The summary goes to
<output>/summary-<group>.txt. run-crawler.sh gives it its home, D-Bus
session and keyring; the virtual X server is gallery.py's (Xvfb
-displayfd).
"""

import contextlib
import faulthandler
import glob
import hashlib
import json
import os
import re
import signal
import shutil
import sqlite3
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gallery  # noqa: E402  (starts the virtual X server)
import pyatspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

import driver  # noqa: E402
from driver import children, end_process, is_showing, name_of, role_of, safe, wait_until  # noqa: E402
from hearing import FocusEar, action_names, states_of, text_content  # noqa: E402
from screen import Grab  # noqa: E402
import xfocus  # noqa: E402

driver.KEYCODES.update({"comma": 59, "slash": 61, "Menu": 135, "Delete": 119, "Home": 110, "End": 115, "6": 15,
                        "s": 39, "d": 40, "m": 58, "w": 25, "e": 26, "f": 41, "g": 42, "h": 43, "v": 55})

FRAME_BUFFER = os.path.join(gallery.FRAME_BUFFER, "Xvfb_screen0")
PENDING_FILE = os.path.join(HERE, "crawler_pending.txt")

# The keys of the walk, as they are printed and as they are pressed.
KEYS = {
    "Tab": ("Tab",), "Shift+Tab": ("Shift", "Tab"), "Return": ("Return",), "Space": ("space",),
    "Escape": ("Escape",), "Up": ("Up",), "Down": ("Down",), "Left": ("Left",), "Right": ("Right",),
    "Menu": ("Menu",), "Ctrl+Z": ("Ctrl", "z"),
}
# The keys tried from each stop the Tab round reached (Tab itself walks).
STOP_KEYS = ("Return", "Space", "Escape", "Up", "Down", "Left", "Right", "Menu", "Shift+Tab")
# The keys after which the data is read, to see whether they changed it.
CHANGING_KEYS = ("Return", "Space")
# A key that types into the text field with the keyboard: what it changes
# is the typist's own echo, which these runs turn off in Orca, so its
# silence there is no fault.
TYPING_KEYS = ("Space",)
ARROWS = {"Up": "Down", "Down": "Up", "Left": "Right", "Right": "Left"}
MARKER = "zqxwvkj"
# Where every start begins: the program as started afresh on Today, then
# Today's chord (a running program is brought back there when nothing it
# keeps has changed). Today shows no one-time subtitle, which would be drawn
# otherwise on a later visit; the Today starts come to it from Someday, so
# that their chord changes the page.
HOME = ("Ctrl", "2")
# What the program remembers of the pages shown, not compared when a running
# program is brought home: the page last shown (the home page's chord sets
# it, and the screen is compared), and the pages whose one-time subtitle was
# seen (a label drawn transparent on later visits).
PAGE_MEMORY = ("sidebar.selection", "seenViewSubtitles")
# The most pixels a screen may differ by from another and still show the
# same: what the clock redraws on its own (the dot of the event going on
# breathes, as it does with reduced motion too; a caret blinks).
CLOCK_DRAWN = 16 * 16
# After a key: how long no focus event may come, how long the screen must
# stay the same, and how often the screen is looked at meanwhile; and the
# least time a key is given at all. The program's own deferred work (the
# keyboard handed on once an editor has closed, a page laid out again after
# the scheme changed) lands within it, and a walk that read the screen
# sooner would meet states half done.
QUIET = 0.2
STEADY = 0.08
POLL = 0.03
KEY_TIME = 0.3


def clock_drawn(box):
    """Whether a difference between two grabs (a box, or None) is no more
    than the clock draws."""
    return box is None or box[2] * box[3] <= CLOCK_DRAWN

CONTAINER_ROLES = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_LIST,
                   pyatspi.ROLE_SPLIT_PANE, pyatspi.ROLE_VIEWPORT, pyatspi.ROLE_LAYERED_PANE,
                   pyatspi.ROLE_SECTION, pyatspi.ROLE_GROUPING, pyatspi.ROLE_TOOL_BAR, pyatspi.ROLE_PAGE_TAB_LIST,
                   pyatspi.ROLE_LANDMARK, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_DIALOG,
                   pyatspi.ROLE_INTERNAL_FRAME, pyatspi.ROLE_STATUS_BAR}
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT,
                pyatspi.ROLE_FILE_CHOOSER}
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PARAGRAPH,
              pyatspi.ROLE_DOCUMENT_TEXT, pyatspi.ROLE_SPIN_BUTTON}
# What every focusable widget offers, pointer or not.
FOCUS_ONLY_ACTIONS = {"setfocus", ""}

WEEKDAYS = "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday"
MONTHS = "January|February|March|April|May|June|July|August|September|October|November|December"
SHORT_DAYS = "Mon|Tue|Wed|Thu|Fri|Sat|Sun"
SHORT_MONTHS = "Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec"


def plain(text, limit=60):
    """A name as it goes into a signature: the same whatever the day the
    run is on and whatever the counts."""
    text = re.sub(r"\b(%s)\b" % WEEKDAYS, "‹day›", text or "")
    text = re.sub(r"\b(%s|%s)\b" % (MONTHS, SHORT_MONTHS), "‹month›", text)
    text = re.sub(r"\b(%s)\b" % SHORT_DAYS, "‹day›", text)
    text = re.sub(r"\d+", "#", text)
    text = re.sub(r"\s+", " ", text).strip()
    return text if len(text) <= limit else text[:limit - 1] + "…"


def short_name(node):
    """A control's name up to what a row adds after its title."""
    name = name_of(node)
    if role_of(node) in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_LIST_ITEM) \
            and ", " in name:
        name = name.split(", ")[0]
    return plain(name)


def role_word(node):
    return safe(lambda: node.getRoleName(), "?")


def window_id(node):
    """A window as the walk tells windows apart (the bus hands out a new
    proxy each time it is asked)."""
    return None if node is None else (role_word(node), name_of(node))


def extents_of(node):
    box = safe(lambda: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS), None)
    return None if box is None else (box.x, box.y, box.width, box.height)


# What the bus told of the nodes a state's judgments climb through (each
# one's parent, role and name), kept until the program is given a key or
# read afresh (forget_places): the same window, page and panel are the
# parents of most nodes judged, and each reading is a round trip to the
# program.
_PLACES = {}


def forget_places():
    _PLACES.clear()


def _place_fact(node, what, read):
    try:
        facts = _PLACES.setdefault(node, {})
    except TypeError:
        return read()
    if what not in facts:
        facts[what] = read()
    return facts[what]


def parent_of(node):
    return _place_fact(node, "parent", lambda: safe(lambda: node.parent, None))


def place_role(node):
    return None if node is None else _place_fact(node, "role", lambda: role_of(node))


def place_name(node):
    return _place_fact(node, "name", lambda: name_of(node))


def top_window(node):
    """The top-level window a node stands in."""
    at = node
    for _ in range(80):
        parent = parent_of(at)
        if parent is None or place_role(parent) == pyatspi.ROLE_APPLICATION:
            return at
        at = parent
    return at


def ancestors(node, limit=40):
    found = []
    at = parent_of(node)
    while at is not None and len(found) < limit and place_role(at) != pyatspi.ROLE_APPLICATION:
        found.append(at)
        at = parent_of(at)
    return found


def region_of(node):
    """The outermost named container the node stands in below its window
    (the sidebar, the page, a panel), or the window itself."""
    region = None
    for at in ancestors(node):
        if place_role(at) in WINDOW_ROLES and place_role(parent_of(at)) == pyatspi.ROLE_APPLICATION:
            break
        if place_role(at) in CONTAINER_ROLES and place_name(at).strip():
            region = at
    return plain(place_name(region)) if region is not None else "the window"


def focused_control(node):
    """A text field's unnamed inside is read as the field around it."""
    while node is not None and not name_of(node).strip():
        parent = safe(lambda: node.parent, None)
        if parent is None or pyatspi.STATE_FOCUSED not in states_of(parent):
            break
        node = parent
    return node


def stacked_above(one, other):
    """Whether window `one` stands above window `other` on the screen; true
    when the X server's stacking cannot tell them apart."""
    order = xfocus.shown_windows()
    boxes = [extents_of(one), extents_of(other)]
    places = [order.index(box) if box in order else None for box in boxes]
    if None in places or boxes[0] == boxes[1]:
        return True
    return places[0] > places[1]


def drawn_before(b, a):
    """Whether box `b` comes before box `a` in the order drawn: wholly above
    it, or beside it on its line and to its left."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    if by + bh <= ay + 1:
        return True
    if ay + ah <= by + 1:
        return False
    overlap = min(ay + ah, by + bh) - max(ay, by)
    return overlap * 2 >= min(ah, bh) and bx + bw <= ax + 1


def intersects(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


RING_OUTSET = 8


def ring_picture(grab, box):
    """The screen's rows over the box and a few pixels round it (a ring may
    stand clear of its control)."""
    x, y, w, h = box
    return [grab.row(row, x - RING_OUTSET, x + w + RING_OUTSET)
            for row in range(y - RING_OUTSET, y + h + RING_OUTSET)]


def ring_difference(with_keys, without, step):
    """Where the two pictures differ: (rows that differ, columns from the
    leftmost to the rightmost differing pixel), or None when they cannot be
    compared."""
    if len(with_keys) != len(without):
        return None
    rows = 0
    left = right = None
    for one, other in zip(with_keys, without):
        if len(one) != len(other):
            return None
        if one == other:
            continue
        rows += 1
        first = next(index for index in range(len(one)) if one[index] != other[index])
        last = next(index for index in range(len(one) - 1, -1, -1) if one[index] != other[index])
        left = first // step if left is None else min(left, first // step)
        right = last // step if right is None else max(right, last // step)
    return rows, 0 if left is None else right - left + 1


def pretty_path(path):
    """Keys in order, a run of one key as "Down×3"."""
    out = []
    for key in path:
        if out and out[-1][0] == key:
            out[-1][1] += 1
        else:
            out.append([key, 1])
    return ", ".join(key if count == 1 else "%s×%d" % (key, count) for key, count in out) or "(the start)"


# --- what the program shows after a key ---------------------------------------------

class View:
    """One state: the windows, the active one, the keyboard's holder and the
    frame buffer, read once the program has settled after a key."""

    def __init__(self, crawler):
        s = crawler.session
        forget_places()
        # A read that comes back with no window at all is the bus timing
        # out: asked again.
        self.windows = []
        for _ in range(20):
            self.windows = [node for node in children(s.app) if is_showing(node)]
            if self.windows:
                break
            time.sleep(0.1)
        self.window_ids = [window_id(node) for node in self.windows]
        self.window_names = sorted("%s %s" % (role_word(node), plain(name_of(node))) for node in self.windows)
        self.active = next((node for node in self.windows if pyatspi.STATE_ACTIVE in states_of(node)), None)
        tree_boxes = [extents_of(node) for node in self.windows]
        # A toolkit's popup menu is no window of the tree: the X server
        # still shows it.
        self.popups = [tuple(geometry) for _, *geometry in xfocus.popup_windows()
                       if tuple(geometry) not in tree_boxes]
        self.focus = crawler.focused()
        self.control = focused_control(self.focus) if self.focus is not None else None
        node = self.control
        self.name = name_of(node) if node is not None else ""
        self.role = role_of(node) if node is not None else None
        self.role_name = role_word(node) if node is not None else "nothing"
        self.extents = extents_of(node) if node is not None else None
        self.states = states_of(node) if node is not None else set()
        self.window = top_window(node) if node is not None else None
        self.window_key = window_id(self.window)
        self.window_role = role_of(self.window) if self.window is not None else None
        self.active_key = window_id(self.active)
        self.region = region_of(node) if node is not None else ""
        # The holder as reach_key reads it, kept from when the view was read.
        self.reach = (self.window_key[1] if self.window_key else "", self.role_name, plain(self.name, 120),
                      self.region) if node is not None else None
        self.grab = Grab(FRAME_BUFFER)
        # The row a list's field follows (the picker's highlight), as the
        # bus last told it.
        self.highlight = crawler.highlight(self.control)
        # A state is known by what is open and where the keyboard is.
        self.key = (tuple(self.window_names), len(self.popups), self.role_name, plain(self.name, 120),
                    self.region, self.extents, self.highlight)
        # A stop's kind: a role in a region of a window.
        self.kind = (name_of(self.window) if self.window is not None else "", self.region, self.role_name)

    def describe(self):
        if self.control is None:
            return "nobody"
        return "%s %r" % (self.role_name, self.name)

    def label(self):
        """The holder as it goes into a signature."""
        if self.control is None:
            return "nobody"
        return "%s '%s'" % (self.role_name, short_name(self.control))

    def editable(self):
        return self.control is not None and self.role in TEXT_ROLES and pyatspi.STATE_EDITABLE in self.states


class Violation:
    def __init__(self, start, rule, text, path, detail=""):
        self.start = start
        self.rule = rule
        self.text = text
        self.path = list(path)
        self.detail = detail

    @property
    def signature(self):
        return "%s | %s" % (self.start, self.text)

    def line(self):
        return "%s: %s → %s%s" % (self.start, pretty_path(self.path), self.text,
                                  " (%s)" % self.detail if self.detail else "")


class Stop:
    """A state the walk can come back to: its key path, its key, the node
    that had the keyboard, and the stop it was reached from."""

    def __init__(self, path, view, parent=None):
        self.path = list(path)
        self.key = view.key
        self.node = view.control
        self.parent = parent


class Gone(Exception):
    """A stop that cannot be reached again."""


# --- the starts --------------------------------------------------------------------

class Start:
    """Where a walk begins: keys from a program just started on the sample
    data (each a key of KEYS, a chord tuple, or ("until", key, text): the key
    pressed until the keyboard is on a control whose name starts with the
    text), then, where the keyboard is in a field, the marker typed."""

    def __init__(self, name, keys, hear=(), typed=False, tab_limit=90, expand=3, window_expand=2, menu=False,
                 items=8):
        self.name = name
        self.items = items
        self.menu = menu
        self.keys = keys
        self.hear = hear
        self.typed = typed
        self.tab_limit = tab_limit
        self.expand = expand
        self.window_expand = window_expand


def until(key, text, limit=45, window=False):
    """The key pressed until the keyboard is on a control (or the row a
    list's field follows) whose name starts with the text, or, with
    `window`, in a window of that name."""
    return ("until", key, text, limit, window)


def key_name(item):
    """A key of a start as it is printed ("Ctrl+Shift+S"), known to KEYS."""
    if isinstance(item, str):
        return item
    name = "+".join(k if len(k) > 1 else k.upper() for k in item)
    KEYS.setdefault(name, item)
    return name


ROW = "Down"  # the page's first row takes the keyboard on Down

GROUPS = {
    "lists": [
        Start("Inbox", [("Ctrl", "1")], hear=["Inbox"]),
        Start("Work pillar", [("Ctrl", "2"), until("Shift+Tab", "Work")] + ["Return"]),
        Start("Upcoming", [("Ctrl", "4")], hear=["Upcoming"]),
        Start("All", [("Ctrl", "3")], hear=["All"]),
    ],
    "days": [
        Start("Today", [("Ctrl", "5"), ("Ctrl", "2")], hear=["Today"]),
        Start("Tomorrow", [("Ctrl", "2"), ("Ctrl", "Right")], hear=["Tomorrow"]),
        Start("Planner", [("Ctrl", "Shift", "2")], hear=["Planner"]),
    ],
    "goals": [
        Start("Goal menu", [("Ctrl", "0"), until("Tab", "Ship"), "Menu"], expand=2, menu=True),
        Start("Goal review", [("Ctrl", "0"), until("Tab", "Start review"), "Return"]),
    ],
    "details": [
        Start("Detail panel", [("Ctrl", "2"), ROW, "Return"]),
        Start("When picker", [("Ctrl", "2"), ROW, ("Ctrl", "Shift", "s")]),
        Start("Logbook", [("Ctrl", "8")], hear=["Logbook"]),
    ],
    "sheets": [
        Start("Feedback sheet", [("Ctrl", "Shift", "slash")], typed=True),
        Start("Command bar", [("Ctrl", "k")], typed=True),
        Start("Assistant", [("Ctrl", "t")], typed=True),
        Start("Notes", [("Ctrl", "7")], hear=["Notes"]),
    ],
    "menus": [
        Start("Menu bar", [("Ctrl", "2"), ROW, "Down", ("Alt",), "Down"], expand=2, menu=True),
        Start("Row menu", [("Ctrl", "2"), ROW, "Menu"], expand=2, menu=True),
        Start("Settings", [("Ctrl", "comma")]),
        # The menu bar's menus by their letters, with a row chosen (the Task
        # menu's items act on it).
        Start("Edit menu", [("Ctrl", "2"), ROW, ("Alt", "e")], expand=1, menu=True),
        Start("View menu", [("Ctrl", "2"), ROW, ("Alt", "v")], expand=1, menu=True),
        Start("Go menu", [("Ctrl", "2"), ROW, ("Alt", "g")], expand=1, menu=True, items=16),
        Start("Task menu", [("Ctrl", "2"), ROW, ("Alt", "t")], expand=1, menu=True, items=16),
    ],
    # Walked by hand for now (run-crawler.sh more <folder>): not yet in CI.
    "more": [
        Start("Waiting", [("Ctrl", "6")], hear=["Waiting"]),
        Start("Repeat picker", [("Ctrl", "2"), ROW, "Return", until("Tab", "Repeat", window=True)]),
        Start("Custom repeat", [("Ctrl", "2"), ROW, "Return", until("Tab", "Repeat", window=True),
                                until("Down", "Custom"), "Return"]),
        # The link stands above the page's first row: Shift+Tab from it.
        # Space presses it, as it does every button.
        Start("Weekly review", [("Ctrl", "2"), until("Shift+Tab", "Weekly review"), "Space"]),
        Start("Someday", [("Ctrl", "5")], hear=["Someday"]),
        Start("Goals panel", [("Ctrl", "0")], hear=["Goals"]),
        Start("Trash", [("Ctrl", "9")], hear=["Trash"]),
    ],
}
# Orca listens to fewer starts, each walked less far: its runs go one
# after another on a machine. CI runs "pages" and "sheets"; "more" (the
# longest walks) is run by hand (run-crawler.sh more <folder> --orca).
ORCA_GROUPS = {
    "pages": [
        Start("Tomorrow", [("Ctrl", "2"), ("Ctrl", "Right")], hear=["Tomorrow"], tab_limit=6, expand=1,
              window_expand=1),
        Start("Goals panel", [("Ctrl", "0")], hear=["Goals"], tab_limit=8, expand=2, window_expand=1),
        Start("Upcoming", [("Ctrl", "4")], hear=["Upcoming"], tab_limit=6, expand=1, window_expand=1),
        Start("Trash", [("Ctrl", "9")], hear=["Trash"], tab_limit=4, expand=1, window_expand=1),
    ],
    "sheets": [
        Start("Row menu", [("Ctrl", "2"), ROW, "Menu"], tab_limit=3, expand=1, window_expand=1, menu=True),
        Start("Command bar", [("Ctrl", "k")], typed=True, tab_limit=4, expand=1, window_expand=1),
        Start("Feedback sheet", [("Ctrl", "Shift", "slash")], typed=True, tab_limit=6, expand=1,
              window_expand=1),
    ],
    "more": [
        Start("Today", [("Ctrl", "5"), ("Ctrl", "2")], hear=["Today"], tab_limit=10, expand=2, window_expand=1),
        Start("Menu bar", [("Ctrl", "2"), ROW, "Down", ("Alt",), "Down"], tab_limit=3, expand=1, window_expand=1,
              menu=True),
        Start("When picker", [("Ctrl", "2"), ROW, ("Ctrl", "Shift", "s")], tab_limit=6, expand=2,
              window_expand=1),
        Start("Settings", [("Ctrl", "comma")], tab_limit=10, expand=2, window_expand=1),
    ],
}


# --- the walk ------------------------------------------------------------------------

class Crawler:
    def __init__(self, group, orca):
        self.group = group
        self.orca = orca
        label = ("orca-" if orca else "") + group
        self.session = gallery.GallerySession("crawler-" + label)
        self.out = self.session.out
        self.label = label
        self.ear = None
        self.focus_ear = None
        self.violations = {}
        self.keys_pressed = 0
        self.restarts = 0
        self.reuses = 0
        self.home_screen = None
        self.home_data = None
        self.shown_data = None
        self.walked_windows = set()
        self.walked_kinds = set()
        self.start = None
        self.view = None
        self.ring_pending = {}
        self.ring_judged = set()
        self.reached = set()
        self.controls = {}
        self.opener = None
        self.event_mark = 0
        self._last_main_focus = None
        self.marker_path = None
        self.marker_node = None
        self.marker_node_key = None
        self.start_path = []
        self.log = open(os.path.join(self.out, "keys.txt"), "w", encoding="utf-8")
        self.began = time.monotonic()

    # --- the program ------------------------------------------------------------

    def fresh(self):
        """The program started anew on the sample data, with a backend of its
        own: a walk that changed the data leaves nothing behind."""
        s = self.session
        if self.focus_ear is not None:
            self.focus_ear.close()
            self.focus_ear = None
        s.stop_program()
        if s.backend is not None:
            end_process(s.backend)
            s.processes.remove(s.backend)
            s.backend = None
        data = os.path.join(s.home, ".local/share/WendrilApp-dev")
        shutil.rmtree(data, ignore_errors=True)
        preferences = s.preferences_path(True)
        if os.path.exists(preferences):
            os.remove(preferences)
        s.start_backend()
        for attempt in range(2):
            try:
                s.start_program(development=True, seed=True, assistant=True, preferences=s.stored_choices())
                s.wait_for(role="push button", contains="DAILY BIG 3", timeout=60)
                break
            except AssertionError:
                # A machine too busy to show the window in time: once more.
                if attempt:
                    raise
                s.stop_program()
        self.restarts += 1
        self.home_screen = None
        # What it keeps as its window came up, for settled_data().
        self.shown_data = (time.monotonic(), self.data_print())
        self.focus_ear = FocusEar(s.program.pid)
        self.event_mark = 0
        Atspi.generate_mouse_event(gallery.SCREEN[0] - 1, gallery.SCREEN[1] - 1, "abs")
        self.settle()
        if self.ear is not None:
            self.ear.start_step()
            self.ear.drained(quiet=0.5, timeout=8, key=False)

    def home(self, afresh=False):
        """The program as it was just after it started on the sample data
        and HOME was pressed. The running one is brought back there (its
        windows and menus closed by Escape, then HOME) when what it keeps
        is as it was (its database, its stored choices, nothing typed sent
        to the backend) and the screen and the keyboard's holder are the
        same as then; else it is started afresh."""
        s = self.session
        if not afresh and s.program is not None and s.program.poll() is None and self.home_screen is not None:
            # Escape until it changes nothing more (a panel or a bar inside
            # the window closes by it too), or the keyboard is where it was.
            view = View(self)
            for _ in range(5):
                if len(view.windows) <= 1 and not view.popups and view.key == self.home_screen[0]:
                    break
                self.press("Escape")
                now = View(self)
                if now.key == view.key and len(now.windows) <= 1 and not now.popups:
                    break
                view = now
            data = self.data_print()
            if data != self.home_data:
                self.log.write("home: the data differs (%s), started afresh\n" % (
                    "the marker was sent" if data is None else ", ".join(sorted(
                        name for name in set(data) | set(self.home_data or {})
                        if data.get(name) != (self.home_data or {}).get(name)))))
            else:
                self.press(key_name(HOME))
                screen = self.screen_print()
                box = None if screen[1] == self.home_screen[1] else \
                    self.home_grab.changed_box(screen[2], row_limit=32)
                if screen[0] == self.home_screen[0] and clock_drawn(box):
                    self.reuses += 1
                    return True
                self.log.write("home: the screen differs (%s), started afresh\n" % (
                    "the same pixels" if box is None else "the pixels in %s" % (box,)))
                if screen[0] != self.home_screen[0]:
                    self.log.write("  %r\n  %r\n" % (self.home_screen[0], screen[0]))
        self.fresh()
        self.press(key_name(HOME))
        self.home_data = self.settled_data()
        self.home_screen = self.screen_print()
        self.home_grab = self.home_screen[2]
        return False

    def data_print(self):
        """What the program keeps, as a digest of each table of its database
        and of its stored choices; None (never the same) once the backend
        has been sent the marker."""
        s = self.session
        digests = {}
        database = os.path.join(s.home, ".local/share/WendrilApp-dev/wendril.sqlite3")
        try:
            with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % database, uri=True, timeout=5)) as db:
                tables = [row[0] for row in db.execute(
                    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
                for table in tables:
                    rows = sorted(repr(row) for row in db.execute('SELECT * FROM "%s"' % table.replace('"', '""')))
                    digests[table] = hashlib.sha256("\n".join(rows).encode()).hexdigest()
        except sqlite3.Error:
            return None
        try:
            with open(s.preferences_path(True), encoding="utf-8") as file:
                choices = json.load(file)
            for name in PAGE_MEMORY:
                choices.pop(name, None)
            digests["stored choices"] = hashlib.sha256(json.dumps(choices, sort_keys=True).encode()).hexdigest()
        except (OSError, ValueError):
            pass
        try:
            with open(s.backend_log, "rb") as log:
                if MARKER.encode() in log.read():
                    return None
        except OSError:
            pass
        return digests

    def settled_data(self, timeout=10.0):
        """The data once the program has stopped writing on its own (what it
        works out after it starts: the day's suggestions): two readings a
        second apart that agree, the first as early as the window came up
        (fresh() reads it there) when nothing changed since."""
        data = self.data_print()
        since = time.monotonic()
        if self.shown_data is not None and self.shown_data[1] == data:
            since = self.shown_data[0]
        self.shown_data = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pump(max(0.0, since + 1.0 - time.monotonic()))
            again = self.data_print()
            if again == data:
                break
            data = again
            since = time.monotonic()
        return data

    def screen_print(self):
        """The state as the user meets it: what is open, where the keyboard
        is, and every pixel of the screen."""
        view = View(self)
        return view.key, hashlib.sha256(view.grab.data).hexdigest(), view.grab

    def focused(self):
        """The focused object: the last focus event's node that still holds
        the focused state, else the innermost focused node of a window."""
        ear = self.focus_ear
        if ear is not None:
            pump(0.0)
            for heard in reversed(ear.events[-12:]):
                if heard.pid != self.session.program.pid:
                    continue
                if pyatspi.STATE_FOCUSED in states_of(heard.node) and is_showing(heard.node):
                    return heard.node
                break
        found = None
        for window in children(self.session.app):
            if not is_showing(window):
                continue
            for node in driver.walk(window):
                states = safe(lambda: node.getState(), None)
                if states is not None and states.contains(pyatspi.STATE_FOCUSED) and \
                        states.contains(pyatspi.STATE_SHOWING):
                    found = node
        return found

    def highlight(self, control):
        """The name of the row the last active-descendant event named, if
        it came after the keyboard last moved; each such row counts as
        reached by the keys."""
        events = self.focus_ear.events
        found = ""
        for heard in reversed(events[-30:]):
            if heard.pid != self.session.program.pid:
                continue
            if heard.kind == "active descendant":
                found = found or name_of(heard.node)
                continue
            break
        for heard in events[self.event_mark:]:
            if heard.kind == "active descendant" and heard.pid == self.session.program.pid:
                self.reached.add(self.reach_key(heard.node))
        self.event_mark = len(events)
        return plain(found, 80)

    def settle(self, began=None, least=0.0):
        """Waits until the focus events have stopped for QUIET seconds and
        the screen has stayed the same for STEADY seconds: every grab since
        one that long ago agrees with it, and `least` seconds have passed
        (at most a few seconds). The screen is looked at every POLL
        seconds, so the wait ends soon after all of that holds."""
        began = time.monotonic() if began is None else began
        deadline = began + 4.0
        # The grab the screen has agreed with since, and when it was taken.
        anchor = None
        anchored = None
        while True:
            pump(POLL)
            grab = Grab(FRAME_BUFFER)
            taken = time.monotonic()
            if anchor is None or not clock_drawn(grab.changed_box(anchor, row_limit=32)):
                anchor, anchored = grab, taken
            events = self.focus_ear.events
            newest = events[-1].at if events else began
            now = time.monotonic()
            if taken - anchored >= STEADY and now - max(newest, began) >= QUIET and now - began >= least:
                return
            if now >= deadline:
                return

    def press(self, key):
        self.keys_pressed += 1
        forget_places()
        began = time.monotonic()
        chord = KEYS[key] if isinstance(key, str) else key
        if self.ear is not None:
            self.ear.start_step()
        send_chord(chord)
        self.settle(began, least=KEY_TIME)
        if self.ear is not None:
            # All Orca will say of the key is in once it has handled the key
            # and what the program told of it.
            self.ear.drained(quiet=0.3, timeout=6.0)

    def crash_story(self):
        """What a crash leaves to read where only this run's output is kept
        (CI): the end of the program's log and the frames of the report it
        wrote as it went down, named by addr2line. Told once a program."""
        s = self.session
        log = os.path.join(s.out, "wendril-%d.log" % s.runs)
        if getattr(self, "_told_crash_of", None) == s.runs:
            return []
        self._told_crash_of = s.runs
        lines = []
        with contextlib.suppress(OSError):
            with open(log, encoding="utf-8", errors="replace") as f:
                lines += ["    log: " + line.rstrip() for line in f.readlines()[-12:]]
        folder = os.path.join(s.home, ".local/share/WendrilApp-dev/CrashReports")
        reports = sorted(glob.glob(os.path.join(folder, "*.ips")), key=os.path.getmtime)
        if not reports:
            return lines + ["    (no crash report)"]
        shutil.copy(reports[-1], s.out)
        try:
            with open(reports[-1], encoding="utf-8") as f:
                f.readline()
                body = json.loads(f.read())
        except (OSError, ValueError) as error:
            return lines + ["    (the crash report is unreadable: %s)" % error]
        binary = os.environ["WENDRIL_BINARY"]
        paths = {os.path.basename(binary): binary}
        with contextlib.suppress(OSError, subprocess.SubprocessError):
            listed = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=30).stdout
            for found in re.finditer(r"^\s*(\S+) => (/\S+)", listed, re.M):
                paths[found.group(1)] = found.group(2)
        images = [image.get("name", "") for image in body.get("usedImages", [])]
        if images:
            # The program itself comes first, under its application's name.
            paths.setdefault(images[0], binary)
        threads = body.get("threads") or [{}]
        for frame in threads[0].get("frames", [])[:32]:
            index = frame.get("imageIndex")
            offset = int(frame.get("imageOffset", 0))
            image = images[index] if index is not None and index < len(images) else "?"
            where = ""
            if image in paths:
                with contextlib.suppress(OSError, subprocess.SubprocessError):
                    named = subprocess.run(["addr2line", "-f", "-C", "-e", paths[image], hex(max(offset - 1, 0))],
                                           capture_output=True, text=True, timeout=30).stdout.splitlines()
                    if named:
                        where = " ".join([named[0][:160]] + [os.path.basename(line) for line in named[1:2]])
            lines.append("    frame %s+0x%x %s" % (image, offset, where))
        return lines

    # --- judging --------------------------------------------------------------------

    def fault(self, rule, text, path, detail=""):
        violation = Violation(self.start.name, rule, text, path, detail)
        if violation.signature not in self.violations:
            self.violations[violation.signature] = violation
            print("  %s" % violation.line(), file=sys.stderr)

    def observe(self, path, key=None, before=None):
        """Reads the state after a key and judges it; gives the view. A
        program that quit (Quit chosen) leaves nothing to judge; one that
        ended otherwise is a fault."""
        program = self.session.program
        if program is not None and program.poll() is not None:
            if program.returncode != 0:
                self.fault(0, "the program ended", path, "status %d" % program.returncode)
                for line in self.crash_story():
                    print(line, file=sys.stderr)
            self.view = View(self)
            return self.view
        view = View(self)
        # Nobody with the keyboard is read again once the program has had
        # a moment more: a focus event late on a busy machine is no fault.
        for _ in range(2):
            if view.control is not None:
                break
            self.settle()
            view = View(self)
        self.log.write("%7.1f %-60s %s in %s; windows %s active %s popups %d\n" % (
            time.monotonic() - self.began, pretty_path(path)[-60:], view.describe(), view.region, view.window_ids, view.active_key,
            len(view.popups)))
        self.log.flush()
        self.judge_keyboard(view, path)
        self.judge_rings(view, path)
        if view.control is not None:
            self.reached.add(self.reach_key(view.control))
        if before is not None:
            if len(view.popups) > len(before.popups) and self.opener is None:
                self.opener = self._last_main_focus
            self.judge_hand_back(before, view, key, path)
            if self.ear is not None:
                self.judge_heard(before, view, key, path)
        if not view.popups:
            self.opener = None
            # The control a menu opens on may stand in any window of the
            # tree (a field of a popover, of a sheet), not only the main one.
            if view.window is not None and view.control is not None \
                    and view.role not in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU_BAR):
                self._last_main_focus = (view.key[2:5], view.label())
        self.view = view
        return view

    def judge_keyboard(self, view, path):
        if view.control is None:
            self.fault(1, "nobody has the keyboard", path)
            return
        label = view.label()
        if not view.name.strip():
            self.fault(1, "the keyboard is on an unnamed %s in %s" % (view.role_name, view.region), path)
        if pyatspi.STATE_SHOWING not in view.states:
            self.fault(1, "the keyboard is on %s, which is not shown" % label, path)
        if view.extents is None or view.extents[2] <= 0 or view.extents[3] <= 0:
            self.fault(1, "the keyboard is on %s, which has no size" % label, path,
                       "extents %s" % (view.extents,))
        if view.active is None:
            self.fault(1, "no window is active (the keyboard on %s)" % label, path)
        elif view.window is not None and view.window_key != view.active_key and not view.popups:
            self.fault(1, "the keyboard is on %s outside the active window %r" % (label, name_of(view.active)),
                       path)
        # A window of the tree shown over the one with the keyboard (the
        # tree lists them as they were made; the X server tells which is
        # on top).
        if view.window is not None and view.windows and view.window_ids[-1] != view.window_key \
                and role_of(view.windows[-1]) != pyatspi.ROLE_FRAME and not view.popups \
                and stacked_above(view.windows[-1], view.window):
            self.fault(1, "the keyboard is on %s behind the open %s" % (label, name_of(view.windows[-1]) or
                                                                      role_word(view.windows[-1])), path)
        if view.extents is not None and view.extents[2] > 0 and view.extents[3] > 0:
            key = self.reach_key(view.control)
            if key not in self.ring_judged and key not in self.ring_pending:
                self.ring_pending[key] = (view.control, view.extents, ring_picture(view.grab, view.extents),
                                          list(path), label, view.role in TEXT_ROLES)

    def judge_rings(self, view, path):
        """A stop the keyboard has left, where it still shows as it was: the
        picture of it and round it must differ from when it had the keyboard."""
        for key, (node, box, picture, where, label, text) in list(self.ring_pending.items()):
            if view.control is not None and self.reach_key(view.control) == key:
                continue
            del self.ring_pending[key]
            if not is_showing(node) or extents_of(node) != box:
                continue
            if any(intersects(box, popup) for popup in view.popups):
                continue
            if view.windows and view.window is not None and view.window_ids[-1] != window_id(top_window(node)):
                continue
            change = ring_difference(picture, ring_picture(view.grab, box), view.grab.step)
            if change is None:
                continue
            self.ring_judged.add(key)
            rows, width = change
            # In a text field a caret alone (a line a few pixels wide) is no
            # ring.
            if rows == 0 or (text and width <= 3):
                self.fault(1, "no ring is drawn around %s" % label, where,
                           "its picture with the keyboard and without differs in %d rows, %d columns wide"
                           % (rows, width))

    def judge_hand_back(self, before, view, key, path):
        """A window or menu that the key closed gives the keyboard back."""
        closed = [node for node in before.windows if window_id(node) not in view.window_ids]
        menu_closed = len(view.popups) < len(before.popups)
        if not closed and not menu_closed:
            return
        what = ("the %s" % (name_of(closed[-1]) or role_word(closed[-1]))) if closed else "the menu"
        if view.control is None:
            self.fault(4, "%s closed by %s leaves nobody with the keyboard" % (what, key), path)
        elif view.window is not None and view.window_key in [window_id(node) for node in closed]:
            self.fault(4, "%s closed by %s leaves the keyboard in it" % (what, key), path)
        elif menu_closed and not closed and key == "Escape" and self.opener is not None \
                and view.popups == [] and self.opener[0] != view.key[2:5]:
            self.fault(4, "Escape from the menu puts the keyboard on %s, not back on %s"
                       % (view.label(), self.opener[1]), path)

    def judge_typed(self, view, path, before=None):
        """The marker typed at the start is still somewhere: in the windows,
        the database or what the backend was sent. A command chosen in a
        menu (Undo, Cut, Delete) takes it out on purpose."""
        if not self.start.typed or self.marker_path is None:
            return
        if before is not None and before.popups:
            return
        if self.marker_kept():
            return
        # Escape in the sheet, bar or panel the marker was typed in (its
        # window and region) is their cancel: a search it clears, a sheet it
        # closes with the text are what Escape is for.
        if path and path[-1] == "Escape" and before is not None and before.reach is not None \
                and self.marker_node_key is not None and before.reach[0] == self.marker_node_key[0] \
                and (before.window_role != pyatspi.ROLE_FRAME or before.reach[3] == self.marker_node_key[3]):
            self.marker_path = None
            return
        self.fault(4, "%s loses what was typed" % pretty_path(path[len(self.marker_path):]).split(", ")[-1],
                   path, "typed %r in %s" % (MARKER, self.marker_field))
        self.marker_path = None

    def marker_kept(self):
        s = self.session
        # Most keys leave it in the field it was typed in: read that first.
        node = self.marker_node
        if node is not None and MARKER in (safe(lambda: text_content(node), "") or ""):
            return True
        for window in children(s.app):
            for node in driver.walk(window):
                if MARKER in (text_content(node) or "") or MARKER in name_of(node):
                    return True
        folders = [os.path.join(s.home, ".local/share/WendrilApp-dev"), os.path.dirname(s.preferences_path(True))]
        for folder in folders:
            for root, _, files in os.walk(folder):
                for file in files:
                    try:
                        with open(os.path.join(root, file), "rb") as data:
                            if MARKER.encode() in data.read():
                                return True
                    except OSError:
                        pass
        try:
            with open(s.backend_log, "rb") as log:
                if MARKER.encode() in log.read():
                    return True
        except OSError:
            pass
        return False

    def judge_heard(self, before, view, key, path):
        said = self.ear.since()
        masks = [box for box in (before.extents, view.extents) if box]
        masks = [(x - 6, y - 6, w + 12, h + 12) for x, y, w, h in masks]
        changed = not clock_drawn(view.grab.changed_box(before.grab, masks, row_limit=32)) \
            or view.key[2:5] != before.key[2:5]
        field = self.field_with_keys(view) if changed and not said else None
        if field is not None and view.key[2:5] == before.key[2:5]:
            # The field's caret blinks where the field is, which is not
            # where the row told in its place is.
            x, y, w, h = extents_of(field)
            masks.append((x - 6, y - 6, w + 12, h + 12))
            changed = not clock_drawn(view.grab.changed_box(before.grab, masks, row_limit=32))
        if changed and not said and not (key in TYPING_KEYS and field is not None):
            # On a slow machine what a key changed can be said well after
            # Orca has drained (the program's answer comes behind a write
            # of its own): a silence is one only after a few seconds more.
            self.ear.wait_for(lambda text: True, 4.0)
            self.ear.settle(quiet=0.3, timeout=2.0)
            said = self.ear.since()
            if not said:
                self.fault("orca", "silence after %s that changed the screen (the keyboard on %s)"
                           % (key, view.label()), path)
        self.heard_log.write("%-50s %s\n" % (pretty_path(path)[-50:], said))
        self.heard_log.flush()
        for text in orca_hears.general_faults(_Changes(False), said):
            self.fault("orca", re.sub(r": '.*'$", "", text) + ": %s" % plain(text.split(": ", 1)[-1], 50)
                       if ":" in text else text, path)
        for text in said:
            bare = orca_journeys.message(text)
            if re.match(r"^0 \w+ selected$", bare):
                self.fault("orca", "a count of nothing: %r" % plain(bare), path)
                continue
            if re.search(r"\d+ \w+ selected", bare):
                continue
            if view.control is not None and (bare.startswith(view.name[:20] or "\0") or bare in STATE_ONLY):
                for negated, word in re.findall(r"\b(not )?(selected|checked|expanded|collapsed)\b", bare):
                    holds = self.state_holds(view, word)
                    if holds is None:
                        continue
                    if holds == bool(negated):
                        self.fault("orca", "says %r of %s, which is %s" % (
                            (negated or "") + word, view.label(), ("not " if not holds else "") + word), path)
            if bare.endswith(" frame") and view.popups:
                self.fault("orca", "says the window %r while a menu is open" % plain(bare), path)
        for expected in getattr(self, "expected_heard", ()):
            if not any(expected in text for text in said):
                self.fault("orca", "the page's name %r is not said" % expected, path)

    def field_with_keys(self, view):
        """The text field the keys go to: the one told to have the keyboard,
        or the field whose followed row is told in its place (a picker's,
        the command bar's); None when the keys go elsewhere."""
        if view.editable():
            return view.control
        if view.active is None:
            return None
        return next((node for node in driver.walk(view.active) if role_of(node) in TEXT_ROLES
                     and {pyatspi.STATE_FOCUSED, pyatspi.STATE_EDITABLE} <= states_of(node)), None)

    @staticmethod
    def state_holds(view, word):
        states = view.states
        if word == "selected":
            return pyatspi.STATE_SELECTED in states
        if word == "checked":
            if pyatspi.STATE_CHECKABLE not in states and view.role not in (pyatspi.ROLE_CHECK_BOX,
                                                                            pyatspi.ROLE_TOGGLE_BUTTON):
                return None
            return pyatspi.STATE_CHECKED in states
        if pyatspi.STATE_EXPANDABLE not in states:
            return None
        expanded = pyatspi.STATE_EXPANDED in states
        return expanded if word == "expanded" else not expanded

    # --- reachability ------------------------------------------------------------------

    @staticmethod
    def reach_key(node):
        return (place_name(top_window(node)), role_word(node), plain(name_of(node), 120), region_of(node))

    def note_controls(self, view, path, scene):
        """The controls the pointer can use in this state: shown, enabled, of
        some size inside their window and not drawn over, with an action
        other than taking the keyboard; the menu bar (Alt and F10 lead
        there) and scroll bars (the views scroll by their keys) left out."""
        windows = [view.windows[-1]] if view.windows else []
        ids = {}

        def ident(node):
            if id(node) not in ids:
                ids[id(node)] = (node, node_id(node))
            return ids[id(node)][1]
        focus_chain = []
        if view.control is not None:
            focus_chain = [(ident(at), extents_of(at)) for at in [view.control] + ancestors(view.control)
                           if role_of(at) not in WINDOW_ROLES]
        for window in windows:
            box = extents_of(window)
            for node, chain in walk_controls(window):
                names = [a.replace(" ", "").lower() for a in action_names(node)]
                if not [a for a in names if a not in FOCUS_ONLY_ACTIONS]:
                    continue
                # A control shown disabled takes no click either.
                if pyatspi.STATE_ENABLED not in states_of(node) and pyatspi.STATE_SENSITIVE not in states_of(node):
                    continue
                own = extents_of(node)
                if own is None or own[2] <= 0 or own[3] <= 0 or box is None or not intersects(own, box):
                    continue
                key = self.reach_key(node)
                if key in self.controls:
                    continue
                if covered({ident(at) for at in chain + [node]}, own, focus_chain):
                    continue
                covering = [self.reach_key(parent) for parent in chain[-3:]]
                # A group of radio buttons with one Tab stop, its other
                # buttons taking no Tab and the arrows going through them:
                # the stop reached reaches the group.
                group = []
                if role_of(node) == pyatspi.ROLE_RADIO_BUTTON and chain \
                        and pyatspi.STATE_FOCUSABLE not in states_of(node):
                    group = [self.reach_key(other) for other in children(chain[-1])
                             if role_of(other) == pyatspi.ROLE_RADIO_BUTTON
                             and pyatspi.STATE_FOCUSABLE in states_of(other)]
                self.controls[key] = (scene, list(path), "%s '%s'" % (role_word(node), short_name(node)),
                                      covering + group)

    def judge_reach(self):
        # The detail panel's Tab round gives a property row's picker the
        # keyboard, not the row: a row whose picker the keys opened is
        # reached ("Move: Inbox" by the Move picker, "Add goal" by Goal).
        pickers = {key[0] for key in self.reached if key[0] and key[0] != "Wendril"}
        for key, (scene, path, label, covering) in self.controls.items():
            if key in self.reached or any(parent in self.reached for parent in covering):
                continue
            if any(key[2].startswith(picker + ":") or key[2] == "Add " + picker.lower() for picker in pickers):
                continue
            if scene in self.cut_scenes:
                continue
            if scene in self.confined and (key[0], key[3]) != self.confined[scene]:
                continue
            self.fault(2, "no key reaches %s in %s" % (label, scene), path)

    # --- getting somewhere ----------------------------------------------------------

    def run_start_keys(self, start, judge=True):
        """The start's keys from the program at home; gives the key path.
        A field the marker goes into that a program brought home already
        holds text in (a draft kept from an earlier walk) means the walk
        goes again from a program started afresh."""
        reused = self.home()
        path, view = self.start_keys(start, judge)
        if reused and start.typed and view.editable() and text_content(view.control):
            self.home(afresh=True)
            path, view = self.start_keys(start, judge)
        if start.typed and view.editable():
            self.session.type_text(MARKER)
            self.settle()
            path.append("typing")
            self.marker_path = list(path)
            self.marker_field = view.label()
            self.marker_node = view.control
            self.marker_node_key = view.reach
            view = self.observe(path, "typing", view) if judge else View(self)
        else:
            self.marker_path = None
        return path, view

    def start_keys(self, start, judge):
        self.ring_pending.clear()
        self.opener = None
        path = []
        view = self.observe([]) if judge else View(self)
        for item in start.keys:
            if isinstance(item, tuple) and item and item[0] == "until":
                _, key, text, limit, window = item
                for _ in range(limit):
                    self.press(key)
                    path.append(key)
                    view = self.observe(path, key, view) if judge else View(self)
                    if window and view.window_key and view.window_key[1] == text or not window and (
                            view.name.startswith(text) or view.highlight.startswith(text)):
                        break
                else:
                    raise Gone("%s never reached %s named %r" % (key, "a window" if window else "a control", text))
            else:
                name = key_name(item)
                self.expected_heard = start.hear if (judge and self.ear is not None and item is start.keys[-1]
                                                     and start.hear) else ()
                self.press(name)
                path.append(name)
                view = self.observe(path, name, view) if judge else View(self)
                self.expected_heard = ()
        return path, view

    def restore(self, stop):
        """Back to a stop of this start: the windows over it closed by
        Escape and its node asked for the keyboard; else the stop it was
        reached from and the keys from there; else the program afresh and
        the whole key path again."""
        if self.view is not None and self.view.key == stop.key:
            return self.view
        for _ in range(3):
            view = self.view or View(self)
            if len(view.key[0]) <= len(stop.key[0]) and view.key[1] <= stop.key[1]:
                break
            self.press("Escape")
            self.view = View(self)
        node = stop.node
        if node is not None and is_showing(node) and not stop.key[1]:
            safe(lambda: node.queryComponent().grabFocus(), None)
            self.settle()
            view = View(self)
            if view.key == stop.key:
                return self.arrived(view)
        if stop.parent is not None:
            try:
                view = self.restore(stop.parent)
                for one in stop.path[len(stop.parent.path):]:
                    self.press(one)
                view = View(self)
                if view.key == stop.key:
                    return self.arrived(view)
            except Gone:
                pass
        _, view = self.run_start_keys(self.start, judge=False)
        for one in stop.path[len(self.start_path):]:
            self.press(one)
        view = View(self)
        if view.key != stop.key:
            self.view = view
            raise Gone("the keys %s lead elsewhere now" % pretty_path(stop.path))
        return self.arrived(view)

    def arrived(self, view):
        self.view = view
        if self.ear is not None:
            self.ear.start_step()
            self.ear.drained(quiet=0.3, timeout=3, key=False)
        return view

    # --- one start ------------------------------------------------------------------------

    def walk_start(self, start):
        self.start = start
        self.controls = {}
        self.reached = set()
        self.ring_judged = set()
        self.cut_scenes = set()
        self.confined = {}
        print("%s:" % start.name, file=sys.stderr)
        began = time.monotonic()
        try:
            self.start_path, view = self.run_start_keys(start)
        except Gone as error:
            self.fault(0, "the start is not reached: %s" % error, [])
            return
        scene = start.name
        if start.menu and not view.popups:
            self.fault(0, "the menu does not stay open", self.start_path)
        # A menu is no window of the tree: the window under it is judged by
        # the starts that walk it.
        if not view.popups:
            self.note_controls(view, self.start_path, scene)
        root = Stop(self.start_path, view)
        stops = self.tab_round(root, view, start.tab_limit, scene)
        # A Tab cycle that keeps to one region of the window (a panel's own
        # cycle, left by Escape) leaves the rest of the window to the starts
        # that walk it: the round from the start, or the cycle it came into
        # (from a page's row into the detail panel's round).
        regions = {region for region, window, _ in self.round_boxes if window == view.window_key}
        cycle = {region for region, window, _ in self.round_boxes[self.came_back_at:] if window == view.window_key}
        if len(regions) != 1 and self.came_back_at:
            regions = cycle
        if len(regions) == 1 and view.window_role == pyatspi.ROLE_FRAME:
            self.confined[scene] = (view.window_key[1], regions.pop())
        self.walk_stops([root] + stops, start.expand, depth=0, scene=scene)
        if view.popups:
            self.menu_items(root)
        # Orca's walks go less far than the others, which judge the reach.
        if not self.orca:
            self.judge_reach()
        print("  %s: %d keys, %.0f s" % (start.name, self.keys_pressed, time.monotonic() - began), file=sys.stderr)

    def tab_round(self, root, view, limit, scene):
        """Tab from the stop until the keyboard comes back to one it was on;
        each step judged, the order drawn checked per region. Then a few
        Shift+Tab. Gives the stops, with their key paths."""
        path = list(root.path)
        # A stop is known again by its control (a page that scrolled has
        # moved it, a list's field may follow another row).
        seen = {self.stop_key(view): 0}
        self.round_boxes = [(view.region, view.window_key, view.extents)]
        stops = []
        previous = view
        came_round = False
        # Where in the round the keyboard came back to: 0 for its first stop.
        self.came_back_at = 0
        for index in range(limit):
            before = self.view
            self.press("Tab")
            path = path + ["Tab"]
            now = self.observe(path, "Tab", before)
            self.judge_typed(now, path, before)
            if now.key == previous.key:
                # In a menu Tab goes down its items and stops at the last, as
                # Down does; Escape leaves it.
                if now.control is not None and not now.popups:
                    self.fault(1, "Tab does not leave %s" % now.label(), path)
                came_round = True
                break
            self.judge_order(previous, now, path, seen)
            if self.stop_key(now) in seen:
                came_round = True
                self.came_back_at = seen[self.stop_key(now)]
                break
            seen[self.stop_key(now)] = index + 1
            self.round_boxes.append((now.region, now.window_key, now.extents))
            stops.append(Stop(path, now, root))
            previous = now
        # A round cut short by its limit cannot tell which controls no key
        # reaches.
        if not came_round:
            self.cut_scenes.add(scene)
        # Back once from where the round came round (Shift+Tab is pressed
        # from each walked stop too).
        before = self.view
        self.press("Shift+Tab")
        path = path + ["Shift+Tab"]
        now = self.observe(path, "Shift+Tab", before)
        self.judge_typed(now, path, before)
        return stops

    def stop_key(self, view):
        return view.key[:2] + ((self.reach_key(view.control),) if view.control is not None else ())

    def judge_order(self, previous, now, path, seen):
        if previous.control is None or now.control is None or self.stop_key(now) in seen:
            return
        if previous.region != now.region or previous.window_key != now.window_key:
            return
        a = extents_of(previous.control)
        b = now.extents
        if a is None or b is None or not is_showing(previous.control):
            return
        # From the region's last stop to its first is its cycle coming
        # round, wherever the round began.
        others = [box for region, window, box in self.round_boxes
                  if box and region == now.region and window == now.window_key]
        wraps = all(box == a or drawn_before(box, a) for box in others) and \
            all(box == b or drawn_before(b, box) for box in others)
        # Past the foot of one column to the head of the next, to its right,
        # is the order a page of columns is read in.
        next_column = b[0] >= a[0] + a[2] - 1
        if drawn_before(b, a) and not wraps and not next_column:
            self.fault(3, "Tab goes against the order drawn in %s" % now.region, path,
                       "%s then %s, drawn before it" % (previous.describe(), now.describe()))

    def walk_stops(self, stops, expand, depth, scene):
        """The other keys from the stops: the first (the start, or the
        window just opened) and up to `expand` more, one of each kind not
        yet walked in this run (the same sidebar, toolbar or field met
        again from another start is not walked again). A key that opens a
        window not yet walked from a stop of the same kind walks it; a key
        that changed the data is followed by Ctrl+Z."""
        chosen = []
        for stop in stops:
            node = stop.node
            kind = None if node is None else (name_of(top_window(node)), region_of(node), role_word(node))
            if stop is not stops[0]:
                if kind in self.walked_kinds:
                    continue
                if len(chosen) >= expand:
                    break
            self.walked_kinds.add(kind)
            chosen.append(stop)
        for stop in chosen:
            for key in STOP_KEYS:
                try:
                    before = self.restore(stop)
                except Gone as error:
                    print("  (%s: %s)" % (pretty_path(stop.path), error), file=sys.stderr)
                    break
                path = stop.path + [key]
                data = self.data_print() if key in CHANGING_KEYS and depth == 0 else None
                self.press(key)
                now = self.observe(path, key, before)
                self.judge_typed(now, path, before)
                opened = [node for node in now.windows if window_id(node) not in before.window_ids]
                if opened or len(now.popups) > len(before.popups):
                    walked = (window_id(opened[-1]) if opened else "menu", before.kind)
                    if depth == 0 and walked not in self.walked_windows:
                        self.walked_windows.add(walked)
                        self.walk_window(path, now, opened, stop)
                elif key in ARROWS and now.key != before.key and now.region == before.region:
                    self.follow(path, key, now)
                elif data is not None and self.data_print() != data:
                    self.undo(path, now)

    def undo(self, path, view):
        """Ctrl+Z after a key that changed the data: the change taken back
        and the keyboard on a named control, as after any key."""
        path = path + ["Ctrl+Z"]
        self.press("Ctrl+Z")
        self.observe(path, "Ctrl+Z", view)

    def follow(self, path, key, view, limit=10):
        """An arrow that moved the keyboard along a list, pressed on to the
        list's end."""
        seen = {view.key}
        for _ in range(limit):
            before = self.view
            self.press(key)
            path = path + [key]
            now = self.observe(path, key, before)
            self.judge_typed(now, path, before)
            if now.key in seen or now.region != before.region:
                return
            seen.add(now.key)

    def walk_window(self, path, view, opened, parent):
        """A window (or menu) the key opened: its controls, its Tab round, its
        stops' keys one level down, its Escape."""
        what = name_of(opened[-1]) if opened else "menu"
        scene = "%s ▸ %s" % (self.start.name, plain(what or role_word(opened[-1]))) if opened else \
            "%s ▸ menu" % self.start.name
        # A menu is no window of the tree: the window under it is judged
        # where the walk stands in it.
        if opened:
            self.note_controls(view, path, scene)
        root = Stop(path, view, parent)
        stops = self.tab_round(root, view, 12, scene)
        self.walk_stops([root] + stops, self.start.window_expand, depth=1, scene=scene)
        if view.popups:
            # A menu: each item chosen by Down and Return.
            self.menu_items(root)

    def menu_items(self, root):
        """Each item of a menu walked to by Down and chosen by Return (until
        Down comes round to an item again, at most the start's `items`),
        what it opens closed by Escape, and a change it made to the data
        taken back by Ctrl+Z."""
        seen = set()
        for index in range(1, self.start.items + 1):
            try:
                self.restore(root)
            except Gone:
                return
            path = list(root.path)
            for _ in range(index):
                self.press("Down")
                path.append("Down")
            moved = View(self)
            if moved.key in seen:
                return
            seen.add(moved.key)
            before = moved
            data = self.data_print()
            self.press("Return")
            path.append("Return")
            now = self.observe(path, "Return", before)
            opened = [node for node in now.windows if window_id(node) not in before.window_ids]
            if opened:
                # What the item opened (an alert, a sheet, a picker): a few
                # of its stops, then Escape. (Its controls are judged where
                # the walk opens it by a key of its own.)
                path = list(path)
                for _ in range(4):
                    before = self.view
                    self.press("Tab")
                    path.append("Tab")
                    self.observe(path, "Tab", before)
                before = self.view
                self.press("Escape")
                path.append("Escape")
                now = self.observe(path, "Escape", before)
            if not now.popups and len(now.windows) <= 1 and self.data_print() != data:
                self.undo(path, now)
            # The next item from the program brought home (started afresh
            # where the data is not as it was).
            self.view = None

    # --- the run ----------------------------------------------------------------------------

    def run(self, starts, walked):
        s = self.session
        s.start_accessibility_bus()
        if self.orca:
            self.ear = OrcaEar(self.out)
            self.ear.start(lock_timeout=1500)
            self.heard_log = open(os.path.join(self.out, "heard.txt"), "w", encoding="utf-8")
        self.expected_heard = ()
        for start in starts:
            try:
                self.walk_start(start)
            except Exception:
                traceback.print_exc()
                self.fault(0, "the walk broke off", [], traceback.format_exc().splitlines()[-1])
                safe(s.keep_evidence, None)
                self.view = None
            walked(start)


def send_chord(chord):
    """Presses the keys in order and releases them in reverse, as the
    session's chord does, without its pause afterwards: settle() waits for
    what they did."""
    codes = [driver.KEYCODES[key] for key in chord]
    for code in codes:
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
    for code in reversed(codes):
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)


def pump(seconds):
    """Takes in the events that have arrived, for at least `seconds` and at
    most a little longer, however many keep coming."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        for _ in range(2000):
            if not context.iteration(False):
                break
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


class _Changes:
    changes = False

    def __init__(self, changes):
        self.changes = changes


STATE_ONLY = {"selected", "not selected", "checked", "not checked", "expanded", "collapsed"}


def walk_controls(root, limit=60):
    """Shown nodes under `root` with the nodes they stand in; the insides of
    hidden nodes, menu bars and scroll bars are not read."""
    def visit(node, chain, depth):
        if not is_showing(node):
            return
        role = role_of(node)
        if role in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_SCROLL_BAR):
            return
        yield node, chain
        if depth < limit:
            for child in children(node):
                yield from visit(child, chain + [node], depth + 1)
    yield from visit(root, [], 0)


def node_id(node):
    return role_of(node), name_of(node), extents_of(node)


def contains(box, x, y):
    return box is not None and box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]


def covered(chain_ids, box, focus_chain):
    """Whether something the keyboard is in is drawn over the control (a
    bar and its backdrop laid over the window): a node the focus stands in
    whose box holds the control's middle, though the control does not stand
    in it. Side by side, a node's box never holds a control of another."""
    x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
    return any(contains(over, x, y) and ident not in chain_ids for ident, over in focus_chain)


def read_pending():
    """The signatures waiting for a fix, one a line; # starts a comment."""
    if not os.path.exists(PENDING_FILE):
        return set()
    with open(PENDING_FILE, encoding="utf-8") as file:
        return {line.strip() for line in file if line.strip() and not line.lstrip().startswith("#")}


def report(crawler, group, prefix, starts, done, elapsed, final):
    """The summary of the starts walked so far, written after each one (a
    run cut short still leaves what it found); gives the failing lines."""
    pending = read_pending()
    # This run's own signatures: its starts' names, with the Orca runs'
    # marked.
    own_starts = {prefix + start.name for start in done}
    found = {}
    for violation in crawler.violations.values():
        found[prefix + violation.signature] = violation
    failing = []
    waiting = []
    for signature, violation in sorted(found.items(), key=lambda item: (str(item[1].rule), item[0])):
        line = "%s%s" % (prefix, violation.line())
        if signature in pending:
            waiting.append("PENDING [rule %s] %s" % (violation.rule, line))
        else:
            failing.append("FAULT [rule %s] %s" % (violation.rule, line))
    gone = sorted(signature for signature in pending
                  if signature.split(" | ")[0] in own_starts and signature not in found)
    lines = waiting + failing
    lines += ["PENDING NO LONGER OCCURS (take it off the list): %s" % signature for signature in gone]
    summary = "%d faults, %d pending, %d pending gone, %d keys, %d program starts, %d of %d starts, in %s%s (%.0f s)" % (
        len(failing), len(waiting), len(gone), crawler.keys_pressed, crawler.restarts, len(done), len(starts),
        prefix, group, elapsed)
    folder = os.environ.get("WENDRIL_CRAWLER_SUMMARY", crawler.out)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "summary-%s.txt" % crawler.label), "w", encoding="utf-8") as out:
        out.write("\n".join(lines + [summary]) + "\n")
        out.write("\n# signatures (for crawler_pending.txt)\n")
        out.write("\n".join(sorted(found)) + "\n")
    if final:
        for line in lines:
            print(line, file=sys.stderr)
        print(summary, file=sys.stderr)
    return failing + gone


def main():
    faulthandler.register(signal.SIGUSR1)
    # Ended from outside (a time limit): the program, Orca and the X server
    # are ended on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    global OrcaEar, orca_hears, orca_journeys
    group = sys.argv[1]
    orca = "--orca" in sys.argv[2:]
    groups = ORCA_GROUPS if orca else GROUPS
    prefix = "orca " if orca else ""
    if orca:
        from orca_ear import OrcaEar  # noqa: F811
        import orca_hears  # noqa: F811
        import orca_journeys  # noqa: F811
    starts = groups[group]
    # WENDRIL_CRAWLER_ONLY (names separated by commas) walks only those
    # starts, for a look at one.
    only = [name for name in os.environ.get("WENDRIL_CRAWLER_ONLY", "").split(",") if name]
    if only:
        starts = [start for start in starts if start.name in only]
    crawler = Crawler(group, orca)
    began = time.monotonic()
    done = []

    def walked(start):
        done.append(start)
        report(crawler, group, prefix, starts, done, time.monotonic() - began, final=False)
    try:
        crawler.run(starts, walked)
    finally:
        if crawler.ear is not None:
            crawler.ear.close()
        crawler.session.close()
        end_process(gallery.X_SERVER)
    failing = report(crawler, group, prefix, starts, done, time.monotonic() - began, final=True)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
