"""What a screen reader must hear at each stop of the walk: a row a
control, by its role, its name, its value, its states and whether it opens
a menu. The rows say what the window is meant to give a person, not what
the program happens to carry.

A row's fields:
- `stop`: the walk's stop (gallery.py's step names, and this suite's own);
- `roles`: the roles it may be read as (a drop-down is a combo box, a
  switch a check box or toggle button, one of several a radio button, or a
  button read as selectable);
- `name`: its accessible name, exactly; or `contains`: a text it must
  read (a painted text's whole words, through its name or its Text);
- `value`: the value it carries (a text; a function of the session for one
  that depends on the stored choices; ANY for a value of its own that is
  not its name);
- `states`: states it must hold, `not_states` states it must not;
- `popup`: a button that opens a menu says so;
- `choice`: the name of a group of which this is one choice: exactly one of
  the group's choices reads chosen;
- `every`: every shown node of the role whose name ends so is held to the
  row (the pillar share fields), at least one of them shown;
- `within`: the name of the popover or panel the control stands in.
"""


import pyatspi

ANY = object()

DROP_DOWN = {pyatspi.ROLE_COMBO_BOX}
SWITCH = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON}
# One of several: a radio button, or a button read as selectable.
ONE_OF_SEVERAL = {pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON}
BUTTON = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU, pyatspi.ROLE_TOGGLE_BUTTON}
TEXT = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_TEXT, pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_FILLER,
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LINK, pyatspi.ROLE_HEADING}
FIELD = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}
STEPPER = {pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER}

WEEKDAYS = ("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday")
UNIT_WORDS = ("day", "week", "month", "year")


class Row:

    def __init__(self, stop, roles, name=None, contains=None, value=None, states=(), not_states=(), popup=False,
                 choice=None, every=None, within=None, why=""):
        self.stop = stop
        self.roles = roles
        self.name = name
        self.contains = contains
        self.value = value
        self.states = states
        self.not_states = not_states
        self.popup = popup
        self.choice = choice
        self.every = every
        self.within = within
        self.why = why

    def label(self):
        return "%s: %s" % (self.stop, self.name or self.every or self.contains)


def review_weekday(session):
    """The weekday the stored review day names: 1 is Sunday."""
    return WEEKDAYS[int(session.read_preferences()["settings.weeklyReviewDay"]) - 1]


def wrap_up_hour(session):
    """The wrap-up hour stored (5 PM when none is), in either clock."""
    hour = int(session.read_preferences().get("settings.wrapUpHour", 17))
    return ("%d:00 PM" % (hour - 12) if hour > 12 else "%d:00 PM" % hour, "%02d:00" % hour)


def one_of(*values):
    return lambda session: values


def unit_words(session):
    return UNIT_WORDS


SELECTABLE = pyatspi.STATE_SELECTABLE
SELECTED = pyatspi.STATE_SELECTED
CHECKABLE = pyatspi.STATE_CHECKABLE
CHECKED = pyatspi.STATE_CHECKED
EXPANDABLE = pyatspi.STATE_EXPANDABLE
EXPANDED = pyatspi.STATE_EXPANDED


TABLE = [
    # The toolbar's subtitle: the page title's hint.
    Row("page-inbox", TEXT, contains="New tasks land here. Give them a day."),
    Row("page-all", TEXT, contains="Every task, newest first."),
    Row("page-upcoming", TEXT, contains="Tasks with a day. Drag to Today."),
    Row("page-someday", TEXT, contains="Ideas for later. Nothing here nags."),
    Row("page-notes", TEXT, contains="Things to keep, not to do."),
    Row("page-logbook", TEXT, contains="Done and let go."),
    Row("page-trash", TEXT, contains="Deleted. Restore anytime."),

    # The detail panel: its menu of task actions, its footer's line.
    Row("panel-detail", BUTTON, name="Task actions menu", popup=True),
    Row("panel-detail", TEXT, contains="Created "),
    Row("panel-detail-inbox", TEXT, contains="Created "),

    # The repeat picker's custom editor: its mode is one of two, its
    # interval a number, its unit and ends menus say what they hold and
    # that they open a menu.
    Row("picker-repeat-custom", ONE_OF_SEVERAL, name="Schedule", choice="Repeats", states=(CHECKED,)),
    Row("picker-repeat-custom", ONE_OF_SEVERAL, name="After completion", choice="Repeats", not_states=(CHECKED,)),
    Row("picker-repeat-custom", STEPPER | {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC}, value=one_of("1"),
        within="Repeat", why="the interval stepper shows the interval"),
    Row("picker-repeat-custom", BUTTON, value=unit_words, popup=True, within="Repeat",
        why="the unit menu shows the unit word"),
    Row("picker-repeat-custom", BUTTON, value=one_of("Never"), popup=True, within="Repeat",
        why="the ends menu shows Never"),

    # The feedback sheet: a segmented control of three, and a disclosure.
    Row("sheet-feedback", ONE_OF_SEVERAL, name="Bug", choice="Category", states=(CHECKED,)),
    Row("sheet-feedback", ONE_OF_SEVERAL, name="Idea", choice="Category", not_states=(CHECKED,)),
    Row("sheet-feedback", ONE_OF_SEVERAL, name="Other", choice="Category", not_states=(CHECKED,)),
    Row("sheet-feedback", BUTTON | {pyatspi.ROLE_CHECK_BOX}, name="Included diagnostics", states=(EXPANDABLE,),
        not_states=(EXPANDED,)),

    # Settings, General: the theme is one of two; the two drop-downs are
    # read by their rows' labels, their choices as their values.
    Row("settings-general", ONE_OF_SEVERAL, name="Minimal", choice="Theme", states=(CHECKED,)),
    Row("settings-general", ONE_OF_SEVERAL, name="Classic", choice="Theme", not_states=(CHECKED,)),
    Row("settings-general", DROP_DOWN, name="Weekly review", value=lambda s: (review_weekday(s),)),
    Row("settings-general", DROP_DOWN, name="Wrap-up time", value=wrap_up_hour),

    # Settings, Pillars & Goals: a share field's hint only when five fields
    # hold a number (the sample's pillars hold fewer); the goal review's
    # four drop-downs, with nothing stored: 31 December and 1 August.
    Row("settings-pillars", FIELD, every=" percentage", why="no hint while fewer than five fields hold a number"),
    Row("settings-pillars", DROP_DOWN, name="First goal review day", value=one_of("31")),
    Row("settings-pillars", DROP_DOWN, name="First goal review month", value=one_of("December")),
    Row("settings-pillars", DROP_DOWN, name="Second goal review day", value=one_of("1")),
    Row("settings-pillars", DROP_DOWN, name="Second goal review month", value=one_of("August")),

    # Settings, Pemmo: two switches, the assistant on and Power Mode off.
    Row("settings-pemmo", SWITCH, name="Pemmo assistant", states=(CHECKED,)),
    Row("settings-pemmo", SWITCH, name="Power Mode", not_states=(CHECKED,)),

    # Power Mode on (clicked): the knowledge folder's path, the default one,
    # a text of its own.
    Row("settings-power-mode", TEXT, contains="~/Documents/Wendril/Knowledge"),

    # The command bar, "groc" typed and Down pressed twice: the results
    # are buttons, and the one highlighted reads selected.
    Row("command-bar-groc", BUTTON, contains="groceries", states=(SELECTABLE,)),

    # The goals panel: each goal's week of dots carries its summary; the
    # Closed line says whether it is open.
    Row("panel-goals", TEXT | {pyatspi.ROLE_IMAGE}, contains="Last 7 days for ", value=ANY),
    Row("panel-goals", BUTTON, contains="Closed", value=one_of("Collapsed")),
]
