"""What a screen reader hears of a node, read the way it reads it over
AT-SPI, and what it is told when the keyboard moves.

A screen reader speaks a control as its role, its name, its value and its
states, and offers its actions. The name is the node's accessible name. The
value is what the bridge carries as one: the Value interface's text (or its
number), a text's content through the Text interface, or for a drop-down
the choice its list holds selected. Nothing of the widget toolkit's own
store is read here.

The focus it follows are the events the program sends, not the focused
state a tree holds at the moment it is read: "focus:",
"object:state-changed:focused" (turned on) and
"object:active-descendant-changed" (a list's highlighted row).
"""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

from driver import children, is_showing, name_of, role_of, safe, walk  # noqa: E402

# What a press of a control is called on this desktop, whatever the
# toolkit names it.
PRESS_ACTIONS = {"press", "click", "toggle", "activate", "jump", "open", "select", "showmenu"}
# The roles that take a press.
PRESSABLE_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                   pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU, pyatspi.ROLE_LINK}


def action_names(node):
    action = safe(lambda: node.queryAction(), None)
    if action is None:
        return []
    return [safe(lambda: action.getName(index), "") for index in range(safe(lambda: action.nActions, 0))]


def press_action(node):
    """The index of the node's press (by whatever name), or None."""
    for index, name in enumerate(action_names(node)):
        if name.replace(" ", "").lower() in PRESS_ACTIONS:
            return index
    return None


def states_of(node):
    states = safe(lambda: node.getState(), None)
    return set(safe(lambda: states.getStates(), [])) if states is not None else set()


def text_content(node):
    text = safe(lambda: node.queryText(), None)
    if text is None:
        return None
    return safe(lambda: text.getText(0, -1), None)


def selected_choice(node):
    """The name of the choice a drop-down's list holds selected: through
    the Selection interface, else the list item read as selected."""
    selection = safe(lambda: node.querySelection(), None)
    if selection is not None and safe(lambda: selection.nSelectedChildren, 0) > 0:
        chosen = safe(lambda: selection.getSelectedChild(0), None)
        if chosen is not None and name_of(chosen):
            return name_of(chosen)
    for child in children(node):
        for item in [child] + list(children(child)):
            if role_of(item) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM) \
                    and pyatspi.STATE_SELECTED in states_of(item) and name_of(item):
                return name_of(item)
    return None


def choices_of(node):
    """The names of a drop-down's choices, as its list offers them."""
    names = []
    for child in children(node):
        for item in children(child):
            if role_of(item) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM) and name_of(item):
                names.append(name_of(item))
    return names


def value_of(node):
    """The node's value as the bridge carries it, or None."""
    atspi_value = safe(lambda: node.get_value_iface(), None)
    if atspi_value is not None:
        text = safe(lambda: atspi_value.get_text(), None)
        if text:
            return text
    if role_of(node) == pyatspi.ROLE_COMBO_BOX:
        chosen = selected_choice(node)
        if chosen:
            return chosen
    text = text_content(node)
    if text:
        return text
    if atspi_value is not None:
        number = safe(lambda: atspi_value.get_current_value(), None)
        if number is not None:
            return ("%d" % number) if float(number).is_integer() else ("%g" % number)
    return None


def hears(node, expected):
    """Whether the value `expected` reaches a screen reader on `node`: as
    its value, or where the word is a state (open, expanded), as that
    state."""
    value = value_of(node)
    if value is not None and value == expected:
        return True
    # A value a screen reader speaks after the name, as the description.
    if safe(lambda: node.description or "", "") == expected:
        return True
    states = states_of(node)
    opened = {"expanded": True, "open": True, "collapsed": False, "folded": False}.get(expected.lower())
    if opened is not None and pyatspi.STATE_EXPANDABLE in states:
        return (pyatspi.STATE_EXPANDED in states) == opened
    return False


def describe(node):
    """A node as a screen reader speaks it, for a fault's message."""
    if node is None:
        return "nothing"
    parts = ["%s %r" % (safe(lambda: node.getRoleName(), "?"), name_of(node))]
    value = value_of(node)
    if value is not None and value != name_of(node):
        parts.append("value %r" % value)
    description = safe(lambda: node.description or "", "")
    if description:
        parts.append("description %r" % description)
    return ", ".join(parts)


def relation_targets(node, relation):
    relations = safe(lambda: node.getRelationSet(), [])
    targets = []
    for found in relations or []:
        if safe(lambda: found.getRelationType(), None) == relation:
            targets.extend(safe(lambda: found.getTarget(index), None) for index in range(found.getNTargets()))
    return [target for target in targets if target is not None]


# --- what every shown node owes a screen reader -------------------------------

def hearing_faults(root, limit=60):
    """What no screen reader can make sense of, on every shown node under
    `root`: a drop-down whose name is one of its own choices (its value
    read as its name), a heading that reads nothing, a button with no
    action, a task row with no press. Hidden nodes' insides are not
    read: nobody reaches them."""
    found = []

    def visit(node, path, depth):
        if not is_showing(node):
            return
        role = role_of(node)
        name = name_of(node)
        where = " / ".join(path[-2:] + [describe(node)])
        if role == pyatspi.ROLE_COMBO_BOX and name and name in choices_of(node):
            found.append("a drop-down read by the choice it shows: %s" % where)
        if role == pyatspi.ROLE_HEADING and not name.strip() and not (text_content(node) or "").strip():
            found.append("a heading that reads nothing: %s" % where)
        enabled = pyatspi.STATE_ENABLED in states_of(node) or pyatspi.STATE_SENSITIVE in states_of(node)
        # A task row (its hint says a double click opens it) is pressed as
        # it is clicked; any other button has an action at least.
        if role == pyatspi.ROLE_PUSH_BUTTON and enabled and press_action(node) is None \
                and safe(lambda: node.description or "", "").endswith(" to open"):
            found.append("a row with no press (only %r): %s" % (action_names(node), where))
        elif role in PRESSABLE_ROLES and enabled and not action_names(node):
            found.append("a control with no action: %s" % where)
        if depth < limit:
            for child in children(node):
                visit(child, path + ["%s %r" % (safe(lambda: node.getRoleName(), "?"), name)], depth + 1)

    for window in children(root):
        visit(window, [], 0)
    return found


# --- the focus a screen reader follows ------------------------------------------

class Heard:
    """One event as it was heard: the kind, and the node it named as it
    read at that moment."""

    def __init__(self, kind, node, source):
        self.pid = safe(lambda: source.get_process_id(), -1)
        self.kind = kind
        self.node = node
        self.role = role_of(node)
        self.name = name_of(node)
        self.states = states_of(node)
        self.text = text_content(node)
        self.at = time.monotonic()

    def __repr__(self):
        return "%s: %s %r%s" % (self.kind, safe(lambda: self.node.getRoleName(), "?"), self.name,
                                " (selected)" if pyatspi.STATE_SELECTED in self.states else "")


class FocusEar:
    """The focus events of one program, as a screen reader receives them.
    Events are taken in while a wait runs (the client's main loop is
    turned there)."""

    KINDS = ("focus:", "object:state-changed:focused", "object:active-descendant-changed")

    def __init__(self, pid):
        self.pid = pid
        self.events = []
        self.mark = 0
        self.started = time.monotonic()
        pyatspi.Registry.registerEventListener(self._heard, *self.KINDS)

    def close(self):
        safe(lambda: pyatspi.Registry.deregisterEventListener(self._heard, *self.KINDS), None)

    def _heard(self, event):
        # Every program's events are kept with the process that sent them:
        # the program's first ones come before its process is known here.
        source = event.source
        kind = event.type
        if kind.startswith("object:state-changed:focused"):
            if not event.detail1:
                return
            self.events.append(Heard("focused", source, source))
        elif kind.startswith("object:active-descendant-changed"):
            descendant = event.any_data
            if descendant is not None:
                self.events.append(Heard("active descendant", descendant, source))
        else:
            self.events.append(Heard("focus", source, source))

    def pump(self, seconds=0.0):
        """Takes in what has arrived, for at least `seconds`."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def start(self):
        """What is heard from now on is what the next wait reads."""
        self.pump()
        self.mark = len(self.events)
        self.started = time.monotonic()

    def since(self):
        return [heard for heard in self.events[self.mark:] if self.pid is None or heard.pid == self.pid]

    def wait_for(self, matches, timeout=10.0):
        """The first event since `start` that `matches` accepts, or None
        once `timeout` seconds have passed without one."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for heard in self.since():
                if matches(heard):
                    return heard
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def last(self):
        events = self.since()
        return events[-1] if events else None

    def settled(self, quiet=0.6, timeout=6.0):
        """Waits until no event has come for `quiet` seconds (at most
        `timeout`), and gives the last one heard since `start`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump(0.1)
            events = self.since()
            newest = events[-1].at if events else self.started
            if time.monotonic() - newest >= quiet:
                break
        return self.last()


def spin(seconds):
    """Time passes with the client's main loop turning (events are taken in,
    not left to pile up)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


__all__ = ["Atspi", "FocusEar", "Heard", "action_names", "choices_of", "describe", "hearing_faults", "hears",
           "press_action", "relation_targets", "selected_choice", "spin", "states_of", "text_content", "value_of",
           "walk"]
