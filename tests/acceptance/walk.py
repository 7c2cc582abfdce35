"""The accessibility walk: the program's accessibility tree read as a screen
reader reads it, on whatever is open, and every fault it finds named.

The faults looked for:
- a description that says what a role or a state should say ("heading",
  "selected", "expanded", "collapsed");
- a control a person can reach (a focusable one, or any button) with no name;
- a node the view took out of the tree that is still in it (such a node
  reports no role), or a decoration ("·", "•") read as a node of its own;
- an action whose row no longer shows its target: a row read as empty that
  still offers actions, or an answer to a follow-up on a row that shows
  none;
- a combined element in pieces: a small group read by its words that lists
  its label (the words heard twice) and an unnamed symbol beside it;
- a picker whose rows read selected by two rules at once (more than one
  row selected: the current choice and the keyboard's highlight);
- a painted grid of days with no day a screen reader can press.
"""

import re

import pyatspi

from driver import children, is_showing, name_of, role_of, safe, walk

STATE_WORDS = re.compile(r"\b(heading|selected|expanded|collapsed)\b", re.IGNORECASE)

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LINK, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
}
BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX}

# What every control offers whatever it shows.
GENERIC_ACTIONS = {"press", "setfocus", "toggle", "showmenu", "increase", "decrease", "click"}
# The answers to a due follow-up, offered only while a row shows one.
FOLLOW_UP_ANSWERS = {"Chase again", "Take it back"}
DECORATIONS = {"\u00b7", "\u2022"}
# The pickers' popovers, by their names.
PICKERS = {"When", "Deadline", "Move", "Goal", "Repeat"}
# The painted grids of days, and how one of their days reads.
DAY_GRIDS = {"Next four weeks", "Month calendar"}
DAY_NAME = re.compile(r"^[A-Z][a-z]+day \d{1,2} [A-Z][a-z]+ \d{4}$")


def action_names(node):
    action = safe(lambda: node.queryAction(), None)
    if action is None:
        return []
    return [safe(lambda: action.getName(index), "") for index in range(safe(lambda: action.nActions, 0))]


def node_label(node):
    return "%s %r" % (safe(lambda: node.getRoleName(), "?"), name_of(node))


def faults_of(node, path):
    """The faults of one shown node."""
    found = []
    role = role_of(node)
    name = name_of(node)
    states = safe(lambda: node.getState(), None)
    description = safe(lambda: node.description or "", "")
    where = " / ".join(path[-3:] + [node_label(node)])
    if STATE_WORDS.search(description):
        found.append("description %r says a role or state: %s" % (description, where))
    if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN):
        found.append("a node taken out of the tree is still in it: %s" % where)
    if name.strip() in DECORATIONS:
        found.append("a decoration is read: %s" % where)
    focusable = states is not None and states.contains(pyatspi.STATE_FOCUSABLE)
    if not name.strip() and role in CONTROL_ROLES and (focusable or role in BUTTON_ROLES):
        found.append("a control with no name: %s" % where)
    own = [action for action in action_names(node) if action.replace(" ", "").lower() not in GENERIC_ACTIONS]
    if own and name.endswith(", empty"):
        found.append("an empty row offers %s: %s" % (own, where))
    answers = FOLLOW_UP_ANSWERS.intersection(own)
    if answers and "follow up" not in name.lower() and "waiting" not in name.lower():
        found.append("answers %s on a row that shows no follow-up: %s" % (sorted(answers), where))
    found.extend(pieces_of_combined(node, name, role, where))
    if name in DAY_GRIDS and not any(
            DAY_NAME.match(name_of(child)) and "press" in [a.lower() for a in action_names(child)]
            for child in children(node)):
        found.append("a painted grid of days with no day to press: %s" % where)
    return found


def pieces_of_combined(node, name, role, where):
    """A small group read by its words (a symbol and a label, say) whose
    pieces are in the tree too: its label reads the words again and its
    symbol is an unnamed stop."""
    if not name.strip() or role not in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL):
        return []
    kids = [child for child in children(node) if is_showing(child)]
    if not 2 <= len(kids) <= 3 or any(safe(lambda: child.childCount, 0) for child in kids):
        return []
    same = [child for child in kids if name_of(child) == name]
    unnamed = [child for child in kids if not name_of(child).strip()]
    if len(same) != 1 or len(same) + len(unnamed) != len(kids):
        return []
    return ["an unnamed node inside a combined element, its words read twice: %s / %s"
            % (where, node_label(child)) for child in unnamed]


def rows_selected_twice(window):
    """In a picker, a row's selected state follows one rule: the current
    choice or the keyboard's highlight, never both in one list. Days of a
    calendar are left out: the calendar has the keyboard of its own."""
    if name_of(window) not in PICKERS:
        return []
    selected = []
    for node in walk(window):
        if role_of(node) not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON) or not is_showing(node) \
                or DAY_NAME.match(name_of(node)):
            continue
        states = safe(lambda: node.getState(), None)
        if states is not None and states.contains(pyatspi.STATE_SELECTABLE) and states.contains(pyatspi.STATE_SELECTED):
            selected.append(name_of(node))
    if len(selected) > 1:
        return ["rows read selected by two rules at once: %s in %s" % (selected, node_label(window))]
    return []


def walk_faults(root, limit=60):
    """Every fault under `root`, in tree order; the insides of hidden nodes
    are not read (nobody reaches them)."""
    found = []

    def visit(node, path, depth):
        if not is_showing(node):
            # A node the view took out of the tree reports no role; any other
            # hidden node is only off the screen now.
            if role_of(node) == pyatspi.ROLE_INVALID:
                found.append("a node taken out of the tree is still in it: %s"
                             % " / ".join(path[-3:] + [node_label(node)]))
            return
        found.extend(faults_of(node, path))
        if depth >= limit:
            return
        here = path + [node_label(node)]
        for child in children(node):
            visit(child, here, depth + 1)

    for window in children(root):
        visit(window, [], 0)
        if is_showing(window):
            found.extend(rows_selected_twice(window))
    return found
