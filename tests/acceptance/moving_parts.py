"""What moves on the screen by itself, for the picture comparisons (the
scheme switch, the golden screens): the focused text field, where a caret
blinks, and the animations that run wherever they show. Nothing else that
moves is left out of a comparison.
"""

import re

import driver

# The stops that show a task made during the run, whose detail panel says
# how many seconds ago (finding the panel at every stop would take minutes).
CLOCK_STOPS = {"picker-move-suggested"}
# The animations that run by themselves wherever they show, and so differ
# between any two pictures: {name: finder}, each finder giving the boxes
# (left, top, right, bottom) they run in. Nothing else that moves is left out
# of the comparison.
EVENT_PILL = re.compile(r"^\d{1,2}:\d\d ")


def event_dots(session):
    """The day strip's event pills ("12:00 Lunch"): the current event's dot
    breathes, at the pill's leading end. A pill is a button a key reaches."""
    boxes = []
    for node in session.find_all(role="push button", root=session.window):
        if EVENT_PILL.match(driver.name_of(node)):
            extents = node.queryComponent().getExtents(driver.pyatspi.DESKTOP_COORDS)
            boxes.append([extents.x, extents.y, extents.x + 16, extents.y + extents.height - 1])
    return boxes


ANIMATIONS = {"a current event's breathing dot": event_dots}


def focused_field(session):
    """The box of the text field that holds the keyboard, where a caret
    blinks, or None."""
    pyatspi = driver.pyatspi
    for role in ("text", "password text"):
        for node in session.find_all(role=role):
            if driver.safe(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), False):
                extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                return [extents.x, extents.y, extents.x + extents.width - 1, extents.y + extents.height - 1]
    return None


def clock_texts(session):
    """The detail panel's footer line, which says how long ago its task was
    made: a task made during the run was made a little earlier or later in
    each, so that line is left out (the line is drawn only, not in the
    tree)."""
    panel = session.find(role="filler", name="Task details", root=session.window)
    boxes = []
    if panel is not None:
        extents = panel.queryComponent().getExtents(driver.pyatspi.DESKTOP_COORDS)
        bottom = extents.y + extents.height - 1
        boxes.append([extents.x, bottom - 44, extents.x + extents.width - 1, bottom])
    return boxes
