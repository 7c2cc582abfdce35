"""What the screen reader itself says: Debian's Orca, run with its speech
and braille off, writes every utterance to its debug log as
"SPEECH OUTPUT: '…'" with the time it was said.

Orca writes its log through a buffered file; opened on a pseudo-terminal
the file is line-buffered, so the log is read here as Orca writes it, line
by line, each utterance taken in with the moment it arrived. What was said
after a key is what arrived from the key to the next one.

Orca refuses to start while another Orca of the same user runs: the run
holds /tmp/wendril-orca.lock for as long as its Orca lives, and waits for
any other Orca of the user to end first.
"""

import fcntl
import os
import re
import shutil
import subprocess
import threading
import time
import tty

LOCK = "/tmp/wendril-orca.lock"

# "12:34:56.789012 - SPEECH OUTPUT: 'Today' voice=uppercase{…}": the text
# runs to the last quote before the voice (or the end of the line).
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\s*(?:\{.*\}|ACSS.*|None))?\s*$")
# Orca's event manager logs each accessibility event it takes in
# ("EVENT MANAGER: Queueing focus: …") and each it takes out to handle
# ("Dequeued …"); the handling of an event or a key runs between
# "vvvvv PROCESS …" and "^^^^^ PROCESS …". What it says of an event is
# said within that handling.
QUEUED = re.compile(r"EVENT MANAGER: Queueing ")
DEQUEUED = re.compile(r"EVENT MANAGER: Dequeued ")
HANDLING = re.compile(r"^vvvvv PROCESS ")
HANDLED = re.compile(r"^\^\^\^\^\^ PROCESS ")
KEY_HANDLED = re.compile(r"^\^\^\^\^\^ PROCESS ATSPI_KEY_PRESSED_EVENT")


def installed():
    return shutil.which("orca") is not None


class Said:
    """One utterance and when it arrived."""

    def __init__(self, text, at):
        self.text = text
        self.at = at

    def __repr__(self):
        return repr(self.text)


class OrcaEar:
    """One Orca for the run, started on the session's accessibility bus and
    display, its log read as it is written."""

    def __init__(self, out):
        self.out = out
        self.process = None
        self.lock = None
        self.said = []
        self.lines = 0
        self.mark = 0
        self.began = time.monotonic()
        self.ready = threading.Event()
        self.condition = threading.Condition()
        self._master = None
        self._reader = None
        self._raw = None
        self._slave = None
        # Orca's event queue, as its log tells it.
        self.queued = 0
        self.dequeued = 0
        self.handling = False
        self.busy_at = time.monotonic()
        self.keys_handled = 0
        self.keys_mark = 0

    # --- start and end ------------------------------------------------------

    def start(self, lock_timeout=200.0):
        self._take_lock(lock_timeout)
        master, slave = os.openpty()
        # Raw: no carriage returns added, nothing echoed back.
        tty.setraw(slave)
        self._master = master
        path = os.ttyname(slave)
        self._raw = open(os.path.join(self.out, "orca-debug.log"), "w", encoding="utf-8")
        env = dict(os.environ)
        # Orca's own settings in the run's home; GSettings kept in memory.
        env["GSETTINGS_BACKEND"] = "memory"
        env.pop("QT_ACCESSIBILITY", None)
        stderr = open(os.path.join(self.out, "orca.stderr"), "wb")
        self.process = subprocess.Popen(
            ["orca", "-d", "speech", "-d", "braille", "-d", "main-window", "-d", "splash-window",
             "-d", "key-echo", "--debug-file", path], stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr, env=env)
        stderr.close()
        # The terminal's other end stays open here: with none open, reading
        # it fails until Orca opens its own.
        self._slave = slave
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if not self.ready.wait(60):
            raise AssertionError("Orca did not start (see orca.stderr and orca-debug.log)")

    def _take_lock(self, timeout):
        self.lock = open(LOCK, "a+")
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise AssertionError("another run held %s for %.0f s" % (LOCK, timeout))
                time.sleep(0.5)
        # An Orca of this user started by something else: wait for its end.
        while subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True).returncode == 0:
            if time.monotonic() > deadline:
                raise AssertionError("another Orca of this user is running (pgrep -x orca)")
            time.sleep(0.5)

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *whole, pending = pending.split(b"\n")
            now = time.monotonic()
            for raw in whole:
                line = raw.decode("utf-8", errors="replace").rstrip("\r")
                self._raw.write(line + "\n")
                if "ORCA: Starting registry" in line:
                    self.ready.set()
                found = SPEECH.search(line)
                if found:
                    with self.condition:
                        self.said.append(Said(found.group(1), now))
                        self.condition.notify_all()
                    continue
                queue = (QUEUED.search(line), DEQUEUED.search(line), HANDLING.match(line), HANDLED.match(line))
                if any(queue):
                    with self.condition:
                        self.queued += bool(queue[0])
                        self.dequeued += bool(queue[1])
                        if queue[2]:
                            self.handling = True
                        if queue[3]:
                            self.handling = False
                            self.keys_handled += bool(KEY_HANDLED.match(line))
                        self.busy_at = now
                        self.condition.notify_all()
            self._raw.flush()

    def close(self):
        if self.process is not None and self.process.poll() is None:
            # Orca's own shutdown waits on the desktop; it has nothing to save.
            self.process.terminate()
            try:
                self.process.wait(3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        if self._slave is not None:
            os.close(self._slave)
            self._slave = None
        if self._reader is not None:
            self._reader.join(5)
        if self._master is not None:
            os.close(self._master)
            self._master = None
        if self._raw is not None:
            self._raw.close()
            self._raw = None
        if self.lock is not None:
            self.lock.close()
            self.lock = None

    # --- what was said --------------------------------------------------------

    def start_step(self):
        """What is said from now on belongs to the next step."""
        with self.condition:
            self.mark = len(self.said)
            self.began = time.monotonic()
            self.keys_mark = self.keys_handled

    def since(self):
        with self.condition:
            return [said.text for said in self.said[self.mark:]]

    def wait_for(self, matches, timeout):
        """True once something said since the step began matches."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                if any(matches(said.text) for said in self.said[self.mark:]):
                    return True
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.condition.wait(left)

    def settle(self, quiet=0.6, timeout=6.0):
        """Waits until nothing more has been said for `quiet` seconds (or
        `timeout` passes): what a step said is then all in."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                last = self.said[-1].at if len(self.said) > self.mark else None
                now = time.monotonic()
                since = now - (last if last is not None else self.began)
                if since >= quiet or now >= deadline:
                    return
                self.condition.wait(min(quiet - since, deadline - now))

    def drained(self, quiet=0.3, timeout=6.0, key=True):
        """Waits until Orca has handled the step's key (with `key`) and
        every event it has taken in, and has taken in nothing more for
        `quiet` seconds (or `timeout` passes): Orca speaks of an event when
        it handles it, which can be well after the event, behind the
        queries it makes of the program for the events before it. True
        when it drained in time."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                now = time.monotonic()
                idle = self.queued == self.dequeued and not self.handling and \
                    (not key or self.keys_handled > self.keys_mark)
                since = now - max(self.busy_at, self.began)
                if idle and since >= quiet:
                    return True
                if now >= deadline:
                    return False
                self.condition.wait(max(0.01, min(quiet - since if idle else quiet, deadline - now)))
