#!/usr/bin/env python3
"""Plants small faults in the program's code, one at a time, and tells which
of them its tests catch.

    scripts/plant-faults.py [-j N] [--list FILE ...] [ID ...]
    scripts/plant-faults.py --check [--list FILE ...]
    scripts/plant-faults.py --remove

Each fault in the lists (every tests/planted-faults*.txt unless --list names
others) is a one-line change: a text found exactly once in one file and what
replaces it. For each fault (or only those named by ID or by folder) the
runner, in a scratch checkout of its own, writes the change, builds, runs
through ctest every test the fault names, writes the file back and tells what
the tests made of it.

What a fault names (its `tests`, its folder when left out), joined by commas:
  FOLDER       an App folder (tests/app/FOLDER) or a core folder (tests/FOLDER);
               app/FOLDER and core/FOLDER say which when both could be meant.
               Every ctest test of the suites its test files define runs, and
               so does every test that runs one of those suites another way
               (the screenshot and window tests under Xvfb, the popovers
               under a compositor): as ctest runs them, with the display and
               environment ctest gives them.
  ctest:REGEX  the ctest tests REGEX matches (`ctest -R`).
A name that matches no test stops the run before anything is planted, and so
does a `tests:` line that names nothing (leave the line out to mean the
folder).

Before any fault, the selected tests run once on the unchanged tree. A fault
is then
  caught          a test that passed unchanged failed, crashed or timed out
                  with the fault, and again when run a second time with it;
  survived        every test that passed unchanged passed with the fault;
  flaky-baseline  the only failures were tests that did not pass unchanged
                  (failed, crashed, timed out, skipped), or a failure that did
                  not come back on the second run;
  not-tried       no test that passed unchanged ran with the fault: every
                  selected test skips itself (a soak without its seeds) or
                  none passes unchanged, so nothing could have caught it (a
                  fault whose every test skips unchanged is not even built);
  broken-build    its text was not found exactly once, or it did not build.

The scratch checkouts are git worktrees under build-plant/ (or
WENDRIL_PLANT_DIR), each with its own build folder, kept between runs so that
a second run builds only what changed; -j N runs N of them side by side (2
unless told). Each starts from this checkout's HEAD plus its uncommitted
changes and new files, so a test written a minute ago counts. This checkout is
never written to.

--check only tells whether each fault's text is found exactly once.
--remove takes the scratch checkouts and their build folders away.

Results go to build-plant/results.tsv (id, folder, answer, seconds, the tests
that decided it) and a table per folder at the end. WENDRIL_PLANT_BUILD_JOBS
(4) sets the compiles of each build; WENDRIL_PLANT_CTEST_JOBS (2) the tests
each slot runs at once; WENDRIL_PLANT_TEST_TIMEOUT (900) the seconds one
fault's tests may take.
"""

import argparse
import collections
import concurrent.futures
import fnmatch
import glob
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLANT_DIR = os.environ.get("WENDRIL_PLANT_DIR", os.path.join(ROOT, "build-plant"))
BUILD_JOBS = os.environ.get("WENDRIL_PLANT_BUILD_JOBS", "4")
CTEST_JOBS = os.environ.get("WENDRIL_PLANT_CTEST_JOBS", "2")
TEST_TIMEOUT = int(os.environ.get("WENDRIL_PLANT_TEST_TIMEOUT", "900"))
CTEST = os.environ.get("WENDRIL_PLANT_CTEST", "ctest")
BUILD_TIMEOUT = 1800
# A caught fault's failed tests run again with it planted; this many at most.
CONFIRM_AT_MOST = 20

CAUGHT, SURVIVED, FLAKY, BROKEN, NOT_TRIED = "caught", "survived", "flaky-baseline", "broken-build", "not-tried"
ANSWERS = (CAUGHT, SURVIVED, FLAKY, BROKEN, NOT_TRIED)
# What ctest says of a test, as this runner names it.
PASSED, FAILED, TIMEOUT, CRASHED, SKIPPED, NOT_RUN, MISSING = (
    "passed", "failed", "timeout", "crashed", "skipped", "not run", "missing")
BAD = {FAILED, TIMEOUT, CRASHED, NOT_RUN, MISSING}

print_lock = threading.Lock()
# One git command at a time on the shared repository's worktree list.
git_lock = threading.Lock()
stopping = threading.Event()
# Files written with a fault, per slot, so an interrupt writes them back.
planted = {}
# Process groups of the ctest runs going on, so an interrupt ends them.
running = set()


def say(text):
    with print_lock:
        print(text, flush=True)


class Fault:
    def __init__(self, fields, where):
        self.where = where
        self.id = fields.get("id", "")
        self.folder = fields.get("folder", "")
        self.file = fields.get("file", "")
        self.find = fields.get("find", "")
        self.replace = fields.get("replace", "")
        self.tests = [t.strip() for t in fields.get("tests", self.folder).split(",") if t.strip()]
        self.about = fields.get("about", "")
        missing = [k for k in ("id", "folder", "file", "find") if not fields.get(k)]
        if missing:
            raise SystemExit(f"{where}: missing {', '.join(missing)}")
        if "replace" not in fields:
            raise SystemExit(f"{where}: missing replace")
        # A `tests:` line left empty runs nothing, so every fault under it
        # would survive; no line at all is what means the folder.
        if "tests" in fields and not self.tests:
            raise SystemExit(f"{where}: {self.id}: `tests:` names no test; "
                             "name them, or leave the line out to run the folder's")


def read_list(path):
    """Blocks of `key: value` lines, a blank line between faults; `#` starts
    a comment line. A value keeps its inner spaces exactly: only the one space
    after the colon goes."""
    faults, fields, start = [], {}, 0
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines + [""], 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                faults.append(Fault(fields, f"{path}:{start}"))
                fields = {}
            continue
        key, sep, value = line.partition(":")
        if not sep:
            raise SystemExit(f"{path}:{number}: expected `key: value`")
        if not fields:
            start = number
        key = key.strip()
        if key in fields:
            # Two faults with no blank line between would merge into one
            # that plants the second and runs the first one's tests.
            raise SystemExit(f"{path}:{number}: `{key}` twice in one fault: a blank line parts two faults")
        fields[key] = value[1:] if value.startswith(" ") else value
    return faults


def read_lists(paths):
    faults = [f for path in paths for f in read_list(path)]
    ids = collections.Counter(f.id for f in faults)
    twice = [i for i, n in ids.items() if n > 1]
    if twice:
        raise SystemExit(f"ids listed twice: {', '.join(sorted(twice))}")
    return faults


# --- what ctest says -------------------------------------------------------

STATUS_LINE = re.compile(
    r"^\s*\d+/\d+ Test +#\d+: (.+?) \.*(?: |\*{3})*(Passed|Failed|Timeout|Exception|Skipped|Not Run)\b", re.M)
STATUS_WORD = {"Passed": PASSED, "Failed": FAILED, "Timeout": TIMEOUT, "Exception": CRASHED,
               "Skipped": SKIPPED, "Not Run": NOT_RUN}
LISTED_LINE = re.compile(r"^\s*Test +#\d+: (.+?)\s*$", re.M)


def parse_statuses(text):
    """Each test's answer from ctest's own lines: name -> passed, failed,
    timeout, crashed, skipped or not run."""
    return {name: STATUS_WORD[word] for name, word in STATUS_LINE.findall(text)}


def parse_listed(text):
    """The names `ctest -N` lists."""
    return LISTED_LINE.findall(text)


def classify(baseline, first, again):
    """What a fault's runs tell. baseline: each selected test's answer on the
    unchanged tree; first: the answers with the fault (a test that did not
    answer counts as missing); again: the answers of the second run of the
    tests that decided it. Returns the answer and the tests behind it."""
    failed = sorted(n for n in baseline if first.get(n, MISSING) in BAD)
    witnesses = [n for n in failed if baseline[n] == PASSED]
    if witnesses:
        confirmed = [n for n in witnesses[:CONFIRM_AT_MOST] if again.get(n, MISSING) in BAD]
        if confirmed:
            return CAUGHT, confirmed
        return FLAKY, [f"{n} (passed again)" for n in witnesses]
    if failed:
        return FLAKY, [f"{n} ({baseline[n]} unchanged)" for n in failed]
    # Survived means a test that works ran with the fault and passed; a test
    # that skipped, unchanged or with the fault, tried nothing.
    if any(s == PASSED and first.get(n) == PASSED for n, s in baseline.items()):
        return SURVIVED, []
    return NOT_TRIED, untried(baseline, first)


def untried(baseline, first=None):
    """Why no test tried a fault: each selected test and how it answered."""
    def why(name):
        if baseline[name] != PASSED:
            return f"{name} ({baseline[name]} unchanged)"
        return f"{name} ({(first or {}).get(name, MISSING)} with the fault)"
    names = sorted(baseline)
    if not names:
        return ["no test"]
    shown = [why(n) for n in names[:5]]
    if len(names) > 5:
        shown.append(f"and {len(names) - 5} more")
    return shown


# --- which tests a fault names ---------------------------------------------

TEST_MACRO = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)\s*,", re.M)


def cmake_escape(name):
    """A literal for CMake's regular expressions (ctest -R)."""
    return re.sub(r"([][.^$*+?()|\\])", r"\\\1", name)


def test_folder(tree, group):
    """The folder of test sources a name means, or None."""
    if group.startswith("app/"):
        candidates = [os.path.join(tree, "tests", "app", group[4:])]
    elif group.startswith("core/"):
        candidates = [os.path.join(tree, "tests", group[5:])]
    else:
        candidates = [os.path.join(tree, "tests", "app", group)]
        if group != "app":
            candidates.append(os.path.join(tree, "tests", group))
    return next((c for c in candidates if os.path.isdir(c)), None)


def suites_in(directory):
    names = set()
    for where, _, files in os.walk(directory):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(where, name), encoding="utf-8", errors="replace") as f:
                    names.update(TEST_MACRO.findall(f.read()))
    return sorted(names)


def suite_pattern(suites):
    """A gtest test's ctest name: [Prefix/]Suite[/N].Name[/param]."""
    return "^([^/]*/)?(" + "|".join(suites) + ")(/[0-9]+)?\\."


def runs_a_suite(command, suites):
    """Whether a ctest test's command runs one of the suites through a gtest
    filter of its own (--gtest_filter=..., or a filter handed to a script)."""
    wanted = set(suites)
    for arg in command[1:]:
        if arg.startswith("--gtest_filter="):
            arg = arg[len("--gtest_filter="):]
        for pattern in arg.split("-")[0].split(":"):
            head = pattern.split(".")[0]
            if "." not in pattern or not head:
                continue
            # [Prefix/]Suite[/N]: the suite is the last part once a typed
            # test's number (or a wildcard in its place) is dropped.
            parts = head.split("/")
            if len(parts) > 1 and (parts[-1].isdigit() or not parts[-1].strip("*?")):
                parts.pop()
            suite = parts[-1]
            if suite.strip("*?") and (suite in wanted or fnmatch.filter(wanted, suite)):
                return True
    return False


def group_regex(tree, group, every_test):
    """The ctest -R for one name of a fault's `tests`. every_test: each ctest
    test's name and command (ctest --show-only=json-v1)."""
    if group.startswith("ctest:"):
        return group[len("ctest:"):]
    folder = test_folder(tree, group)
    if not folder:
        return None
    suites = suites_in(folder)
    if not suites:
        return None
    pattern = suite_pattern(suites)
    plain = re.compile(pattern)
    others = [name for name, command in every_test
              if not plain.search(name) and runs_a_suite(command, suites)]
    return "|".join([pattern] + [f"^{cmake_escape(n)}$" for n in others])


def exact_regex(names):
    return "^(" + "|".join(cmake_escape(n) for n in names) + ")$"


# --- running ---------------------------------------------------------------

def run(args, cwd, env=None, timeout=None, log=None):
    """Runs a command in a process group of its own; on a time-out the whole
    group ends. Returns (exit code or None on time-out, output)."""
    p = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, errors="replace", start_new_session=True)
    running.add(p.pid)
    try:
        output, _ = p.communicate(timeout=timeout)
        code = p.returncode
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        output, _ = p.communicate()
        code = None
    finally:
        running.discard(p.pid)
    if log:
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"$ {' '.join(args)}\n{output}\n" + ("(timed out)\n" if code is None else ""))
    return code, output


def git(*args, cwd=ROOT):
    out = subprocess.run(["git", *args], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if out.returncode != 0:
        raise SystemExit(f"git {' '.join(args)} failed in {cwd}: {out.stderr.decode(errors='replace')}")
    return out.stdout


def build_env(slot):
    env = dict(os.environ)
    # Paths relative to the scratch checkout, so all of them share one cache.
    env["CCACHE_BASEDIR"] = slot
    env["CCACHE_NOHASHDIR"] = "1"
    # The test program compiles with a precompiled header: without these
    # each scratch checkout would compile it all again.
    env.setdefault("CCACHE_SLOPPINESS", "pch_defines,time_macros")
    return env


def test_env():
    # ctest gives each test its platform and zone; no test reaches this
    # desktop's display.
    env = dict(os.environ)
    env["TZ"] = "UTC"
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def build(slot, log):
    code, _ = run(["cmake", "--build", os.path.join(slot, "build"), "-j", BUILD_JOBS],
                  cwd=slot, env=build_env(slot), timeout=BUILD_TIMEOUT, log=log)
    return code == 0


def prepare_slot(index, head, diff, untracked):
    """A scratch checkout at HEAD with this checkout's uncommitted changes,
    configured and built."""
    slot = os.path.join(PLANT_DIR, f"slot{index}")
    if not os.path.exists(os.path.join(slot, ".git")):
        os.makedirs(PLANT_DIR, exist_ok=True)
        with git_lock:
            git("worktree", "add", "--detach", "--force", slot, head)
    git("checkout", "--force", "--detach", head, cwd=slot)
    # Files the last run left as this checkout's changes go back to HEAD;
    # the build folder is ignored and stays.
    git("clean", "-fdq", cwd=slot)
    if diff:
        p = subprocess.run(["git", "apply", "--whitespace=nowarn", "-"], cwd=slot, input=diff,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if p.returncode != 0:
            raise SystemExit(f"slot{index}: this checkout's changes do not apply: {p.stderr.decode()}")
    for name in untracked:
        target = os.path.join(slot, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, name), target)
    # The end-to-end test's npm packages are installed, not checked in.
    modules = os.path.join(ROOT, "tests", "e2e", "node_modules")
    link = os.path.join(slot, "tests", "e2e", "node_modules")
    if os.path.isdir(modules) and not os.path.exists(link):
        os.symlink(modules, link)
    build_dir = os.path.join(slot, "build")
    log = os.path.join(PLANT_DIR, f"slot{index}.log")
    open(log, "w").close()
    if not os.path.isfile(os.path.join(build_dir, "build.ninja")):
        code, _ = run(["cmake", "-S", slot, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                       "-DWENDRIL_BUILD_BENCHMARKS=OFF"], cwd=slot, env=build_env(slot), log=log)
        if code != 0:
            raise SystemExit(f"slot{index}: cmake failed, see {log}")
    say(f"slot{index}: building the unchanged tree")
    if not build(slot, log):
        raise SystemExit(f"slot{index}: the unchanged tree does not build, see {log}")
    return slot


def every_test(slot):
    code, output = run([CTEST, "--test-dir", os.path.join(slot, "build"), "--show-only=json-v1"],
                       cwd=slot, env=test_env())
    if code != 0:
        raise SystemExit(f"ctest could not list the tests: {output[-2000:]}")
    start = output.find("{")
    return [(t["name"], t.get("command", [])) for t in json.loads(output[start:])["tests"]]


def listed(slot, regex):
    """The tests `ctest -N -R regex` names."""
    code, output = run([CTEST, "--test-dir", os.path.join(slot, "build"), "-N", "-R", regex],
                       cwd=slot, env=test_env())
    return parse_listed(output) if code == 0 else []


def run_tests(slot, regexes, log, timeout=TEST_TIMEOUT):
    """Runs each regex's tests through ctest; returns each test's answer."""
    statuses = {}
    started = time.time()
    for regex in regexes:
        left = max(60, timeout - (time.time() - started))
        _, output = run([CTEST, "--test-dir", os.path.join(slot, "build"), "-R", regex, "-j", CTEST_JOBS,
                         "--timeout", "300", "--output-on-failure"],
                        cwd=slot, env=test_env(), timeout=left, log=log)
        statuses.update(parse_statuses(output))
    return statuses


def plant(slot, fault):
    path = os.path.join(slot, fault.file)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return None, "file not found"
    count = text.count(fault.find)
    if count != 1:
        return None, f"text found {count} times"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(fault.find, fault.replace, 1))
    planted[slot] = (path, text)
    return text, ""


def restore(slot):
    entry = planted.pop(slot, None)
    if entry:
        path, text = entry
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def try_fault(slot, fault, regexes, baseline):
    started = time.time()
    log = os.path.join(PLANT_DIR, "logs", f"{fault.id}.log")
    os.makedirs(os.path.dirname(log), exist_ok=True)
    open(log, "w").close()
    original, why = plant(slot, fault)
    if original is None:
        return BROKEN, why, time.time() - started
    try:
        if not build(slot, log):
            return BROKEN, "does not build", time.time() - started
        if stopping.is_set():
            return "stopped", "", time.time() - started
        first = run_tests(slot, regexes, log)
        witnesses = [n for n in sorted(baseline) if baseline[n] == PASSED and first.get(n, MISSING) in BAD]
        again = run_tests(slot, [exact_regex(witnesses[:CONFIRM_AT_MOST])], log) if witnesses else {}
        answer, why = classify(baseline, first, again)
        return answer, " ".join(why), time.time() - started
    finally:
        restore(slot)


def judge(slot, fault, regexes, baseline):
    """A fault's answer, its detail and its seconds. A fault whose every test
    skips itself on the unchanged tree is not planted: they would skip with
    it too."""
    if all(s == SKIPPED for s in baseline.values()):
        return NOT_TRIED, " ".join(untried(baseline)), 0.0
    return try_fault(slot, fault, regexes, baseline)


def summary(results, faults):
    by_folder = collections.defaultdict(collections.Counter)
    for fault in faults:
        if fault.id in results:
            by_folder[fault.folder][results[fault.id][0]] += 1
    heads = ["faults", "caught", "survived", "flaky", "broken", "untried"]
    print(f"\n{'folder':18}" + "".join(f"{h:>9}" for h in heads))
    total = collections.Counter()
    for folder in sorted(by_folder):
        c = by_folder[folder]
        total.update(c)
        print(f"{folder:18}{sum(c.values()):9}" + "".join(f"{c[a]:9}" for a in ANSWERS))
    print(f"{'all':18}{sum(total.values()):9}" + "".join(f"{total[a]:9}" for a in ANSWERS))
    for answer in (SURVIVED, FLAKY, BROKEN, NOT_TRIED):
        chosen = [f for f in faults if results.get(f.id, ("",))[0] == answer]
        if chosen:
            print(f"\n{answer}:")
            for f in chosen:
                detail = results[f.id][1]
                print(f"  {f.id} ({f.folder}): {f.about}" + (f"\n      {detail}" if detail else ""))


def main():
    parser = argparse.ArgumentParser(description="Plant listed faults, build, run their tests, restore.")
    parser.add_argument("ids", nargs="*", help="fault ids or folder names (all faults when none)")
    parser.add_argument("-j", type=int, default=2, help="scratch checkouts side by side (2)")
    parser.add_argument("--list", action="append", help="a list of faults (every tests/planted-faults*.txt)")
    parser.add_argument("--check", action="store_true", help="only check that each text is found once")
    parser.add_argument("--remove", action="store_true", help="remove the scratch checkouts")
    options = parser.parse_args()

    if options.remove:
        for name in sorted(os.listdir(PLANT_DIR)) if os.path.isdir(PLANT_DIR) else []:
            slot = os.path.join(PLANT_DIR, name)
            if name.startswith("slot") and os.path.isdir(slot):
                subprocess.run(["git", "worktree", "remove", "--force", slot], cwd=ROOT)
        shutil.rmtree(PLANT_DIR, ignore_errors=True)
        git("worktree", "prune")
        return 0

    lists = options.list or sorted(glob.glob(os.path.join(ROOT, "tests", "planted-faults*.txt")))
    faults = read_lists(lists)
    if options.ids:
        wanted = set(options.ids)
        faults = [f for f in faults if f.id in wanted or f.folder in wanted]
        unknown = wanted - {f.id for f in faults} - {f.folder for f in faults}
        if unknown:
            raise SystemExit(f"not in the list: {', '.join(sorted(unknown))}")
    if options.check:
        bad = 0
        for fault in faults:
            try:
                with open(os.path.join(ROOT, fault.file), encoding="utf-8") as f:
                    n = f.read().count(fault.find)
            except FileNotFoundError:
                n = 0
            if n != 1:
                bad += 1
                print(f"{fault.where}: {fault.id}: text found {n} times in {fault.file}")
        print(f"{len(faults)} faults, {bad} to fix")
        return 1 if bad else 0
    if not faults:
        raise SystemExit("no faults")

    started = time.time()
    head = git("rev-parse", "HEAD").decode().strip()
    diff = git("diff", "HEAD", "--binary")
    untracked = [n for n in git("ls-files", "--others", "--exclude-standard", "-z").decode().split("\0") if n]

    def interrupted(signum, frame):
        stopping.set()
        for slot in list(planted):
            restore(slot)
        for pid in list(running):
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        say("stopped: every planted file written back")
        os._exit(130)

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)

    count = max(1, min(options.j, len(faults)))
    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        slots = list(pool.map(lambda i: prepare_slot(i, head, diff, untracked), range(count)))
    say(f"{count} slots ready after {time.time() - started:.0f} s")

    # What each name of the faults' `tests` selects, and whether it selects
    # anything at all: a name that selects nothing would pass every fault.
    tests = every_test(slots[0])
    names = sorted({g for f in faults for g in f.tests})
    regex = {g: group_regex(slots[0], g, tests) for g in names}
    selected = {g: (listed(slots[0], regex[g]) if regex[g] else []) for g in names}
    empty = [g for g in names if not selected[g]]
    if empty:
        for fault in faults:
            for g in fault.tests:
                if g in empty:
                    print(f"{fault.where}: {fault.id}: `{g}` names no test")
        raise SystemExit(2)

    free = queue.Queue()
    for slot in slots:
        free.put(slot)

    def on_a_slot(work):
        def task(item):
            if stopping.is_set():
                return None
            slot = free.get()
            try:
                return work(slot, item)
            finally:
                free.put(slot)
        return task

    os.makedirs(os.path.join(PLANT_DIR, "logs"), exist_ok=True)

    # The unchanged tree's answers, one run of each name's tests.
    def baseline_of(slot, group):
        log = os.path.join(PLANT_DIR, "logs", "unchanged-" + re.sub(r"\W", "_", group)[:80] + ".log")
        open(log, "w").close()
        statuses = run_tests(slot, [regex[group]], log)
        answers = {n: statuses.get(n, MISSING) for n in selected[group]}
        # The offscreen runs of the Xvfb tests skip themselves: counted, not named.
        skipped = sum(1 for s in answers.values() if s == SKIPPED)
        bad = sorted(n for n, s in answers.items() if s not in (PASSED, SKIPPED))
        say(f"unchanged {group}: {len(answers)} tests, {skipped} skipped"
            + (f", not passing: {' '.join(f'{n} ({answers[n]})' for n in bad)}" if bad else ", the others pass"))
        return group, answers

    unchanged = {}
    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        for answer in pool.map(on_a_slot(baseline_of), names):
            if answer:
                unchanged[answer[0]] = answer[1]

    results = {}
    results_path = os.path.join(PLANT_DIR, "results.tsv")
    open(results_path, "w").close()
    results_lock = threading.Lock()

    def fault_on(slot, fault):
        baseline = {n: s for g in fault.tests for n, s in unchanged[g].items()}
        answer, detail, seconds = judge(slot, fault, [regex[g] for g in fault.tests], baseline)
        with results_lock:
            results[fault.id] = (answer, detail, seconds)
            with open(results_path, "a", encoding="utf-8") as f:
                f.write(f"{fault.id}\t{fault.folder}\t{answer}\t{seconds:.0f}\t{detail}\n")
        say(f"{answer:14} {fault.id} ({fault.folder}, {seconds:.0f} s) {detail}")

    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        list(pool.map(on_a_slot(fault_on), faults))

    summary(results, faults)
    print(f"\n{len(results)} faults in {time.time() - started:.0f} s; results in {results_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
