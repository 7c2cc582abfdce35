"""What Orca says of the running program, key by key.

  orca_hears.py <run>

Each run is a journey of keys through the program, with Debian's Orca
listening (orca_ear.py): after each step the utterances Orca wrote to its
log since the step began are read against the step's row of the table
(orca_journeys.py: the texts a person must hear), and against three faults
every step is held to:
- silence after a key that changed the screen;
- a container's role spoken with no name ("layered pane", "filler",
  "panel", "scroll pane" on its own), or a push button's;
- the same text spoken twice (an announcement of what was just read
  included).

A step whose id is in orca_journeys.PENDING is still read and reported,
marked pending, and does not fail the run (a fault whose fix is not in yet);
a pending step that passes is named so that it can be taken off the list.
run-orca.sh gives it its home, D-Bus session and keyring; the virtual X
server is gallery.py's (Xvfb -displayfd). Exits 77 where Orca is missing.
WENDRIL_ORCA_UNTIL=<step id> ends the journey after that step;
WENDRIL_ORCA_EVIDENCE=<step ids> keeps a grab and tree after each named one.
"""

import os
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gallery  # noqa: E402  (starts the virtual X server)
import driver  # noqa: E402
from driver import safe  # noqa: E402
from orca_ear import OrcaEar  # noqa: E402
import orca_journeys  # noqa: E402

driver.KEYCODES.update({"Delete": 119, "comma": 59, "0": 19, "slash": 61, "a": 38, "z": 52, "Home": 110,
                        "End": 115, "s": 39, "d": 40, "i": 31, "m": 58, "w": 25, "Right": 114, "Left": 113, "o": 32, "m": 58,
                        "3": 12, "4": 13, "5": 14, "6": 15, "9": 18, "g": 42})

# What Orca says of a container it passes through that has no name: its
# role alone.
CONTAINER_ROLES = ("layered pane", "filler", "panel", "scroll pane", "split pane", "viewport", "unknown",
                   "redundant object", "section", "grouping")
# A control that holds the keyboard with no name says as little.
NAMELESS_ROLES = CONTAINER_ROLES + ("push button",)


def general_faults(step, said):
    found = []
    if step.changes and not said:
        found.append("silence after a key that changed the screen")
    for text in said:
        bare = text.strip().rstrip(".").strip().lower()
        if bare in NAMELESS_ROLES or any(bare.startswith(role + " ") and len(bare) - len(role) <= 2
                                         for role in CONTAINER_ROLES):
            found.append("a container or control spoken by its role alone: %r" % text)
    # An announcement of a text that was just read (the row that took the
    # keyboard) is that text twice: what Orca puts before a notification
    # does not make it another.
    seen = set()
    for text in said:
        key = orca_journeys.message(text)
        if len(key) < 2:
            continue
        if key in seen:
            found.append("the same text spoken twice: %r" % text)
        seen.add(key)
    return found


def heard(expected, said):
    """Whether an expected text (a string, or a function of the list of
    utterances) was said: a string is found in one utterance or across the
    run of them."""
    if callable(expected):
        return bool(expected(said))
    whole = " ".join(said)
    return any(expected in text for text in said) or expected in whole


class Run:
    def __init__(self, which):
        self.which = which
        self.session = gallery.GallerySession("orca-" + which)
        self.ear = None
        self.faults = []
        self.pending = []
        self.pending_passed = []
        self.log = []

    def start(self):
        s = self.session
        s.start_accessibility_bus()
        s.start_backend()
        self.ear = OrcaEar(s.out)
        self.ear.start()
        # Steps that go somewhere by the keys listen for where they are.
        s.ear = self.ear
        s.start_program(development=True, seed=True, assistant=True, preferences=s.stored_choices())
        s.wait_for(role="push button", contains="DAILY BIG 3", timeout=40)
        # The first show's utterances are the program's coming up, not a step.
        self.ear.start_step()
        self.ear.settle(quiet=1.0, timeout=8)

    def step(self, step):
        s = self.session
        self.ear.start_step()
        started = time.monotonic()
        problem = None
        try:
            step.press(s)
        except Exception as error:
            problem = "could not be taken: %s" % error
            traceback.print_exc()
        if step.hear:
            self.ear.wait_for(lambda text: all(heard(item, self.ear.since()) for item in step.hear), step.timeout)
        self.ear.settle(quiet=step.quiet, timeout=step.timeout)
        said = self.ear.since()
        found = [] if problem is None else [problem]
        if step.judged:
            for item in step.hear:
                if not heard(item, said):
                    found.append("not heard: %s" % (getattr(item, "what", None) or repr(item)))
            for item in step.not_hear:
                if heard(item, said):
                    found.append("heard what must not be: %r" % item)
        found.extend(general_faults(step, said))
        line = "%-34s %5.1f s  %s" % (step.id, time.monotonic() - started, said)
        self.log.append(line)
        print(line, file=sys.stderr)
        pending = step.id in orca_journeys.PENDING
        for fault in found:
            entry = "%s: %s (heard %s)" % (step.id, fault, said)
            if pending:
                self.pending.append(entry)
            else:
                self.faults.append(entry)
        if pending and not found:
            self.pending_passed.append(step.id)
        if problem is not None or step.id in os.environ.get("WENDRIL_ORCA_EVIDENCE", "").split():
            safe(s.keep_evidence, None)

    def run(self):
        try:
            self.start()
            # WENDRIL_ORCA_UNTIL=<step id>: the journey up to that step
            # and no further, to hear one step again without the rest.
            until = os.environ.get("WENDRIL_ORCA_UNTIL")
            for step in orca_journeys.JOURNEYS[self.which]:
                self.step(step)
                if step.id == until:
                    break
        except Exception:
            traceback.print_exc()
            self.faults.append("the run: %s" % traceback.format_exc().splitlines()[-1])
            safe(self.session.keep_evidence, None)
        finally:
            # Orca first, while the buses it talks to are still there.
            if self.ear is not None:
                self.ear.close()
            self.session.close()
        with open(os.path.join(self.session.out, "heard.txt"), "w", encoding="utf-8") as out:
            out.write("\n".join(self.log) + "\n")


def main():
    which = sys.argv[1]
    every = {step.id for steps in orca_journeys.JOURNEYS.values() for step in steps}
    stale = sorted(orca_journeys.PENDING - every)
    if stale:
        print("FAULT pending steps that no journey has: %s" % ", ".join(stale), file=sys.stderr)
        return 1
    run = Run(which)
    began = time.monotonic()
    try:
        run.run()
    finally:
        driver.end_process(gallery.X_SERVER)
    for entry in run.pending:
        print("PENDING %s" % entry, file=sys.stderr)
    for step in run.pending_passed:
        print("PENDING STEP NOW PASSES (take it off the list): %s" % step, file=sys.stderr)
    for fault in run.faults:
        print("FAULT %s" % fault, file=sys.stderr)
    print("%d faults, %d pending, in %s (%.0f s)" % (len(run.faults), len(run.pending), which,
                                                    time.monotonic() - began), file=sys.stderr)
    return 1 if run.faults else 0


if __name__ == "__main__":
    sys.exit(main())
