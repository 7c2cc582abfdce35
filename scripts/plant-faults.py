#!/usr/bin/env python3
"""Plants small faults in the application's code, one at a time, and tells
which of them its tests catch.

    scripts/plant-faults.py [-j N] [--list FILE] [--baseline] [ID ...]
    scripts/plant-faults.py --check [--list FILE]
    scripts/plant-faults.py --remove

Each fault in the list (tests/planted-faults.txt unless --list names
another) is a one-line change: a text found exactly once in one file and
what replaces it. For each fault (or only those named by ID or by a folder
name) the runner, in a scratch checkout of its own, writes the change,
builds the application's test program, runs the tests the fault names
(tests/app/<folder>'s suites, or `ctest:REGEX` through ctest), writes the
file back and records "caught" (a test failed), "survived" (all passed) or
"broken" (the change did not build, or its text was not found once).

The scratch checkouts are git worktrees under build-plant/ (or
WENDRIL_PLANT_DIR), each with its own build folder, kept between runs so
that a second run builds only what changed; -j N runs N of them side by
side (2 unless told). Each starts from this checkout's HEAD plus its
uncommitted changes and new files, so a test written a minute ago counts.
This checkout is never written to.

--baseline first runs every folder named on the unchanged code: a folder
that fails there makes its faults' answers meaningless, and says so.
--check only tells whether each fault's text is found exactly once.
--remove takes the scratch checkouts and their build folders away.

Results go to build-plant/results.tsv (id, folder, answer, seconds, the
failed tests) and a table per App folder at the end. WENDRIL_PLANT_BUILD_JOBS
(4) sets the compiles of each build; WENDRIL_PLANT_TEST_TIMEOUT (900) the
seconds one fault's tests may take.
"""

import argparse
import collections
import concurrent.futures
import os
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
TEST_TIMEOUT = int(os.environ.get("WENDRIL_PLANT_TEST_TIMEOUT", "900"))
BUILD_TIMEOUT = 1800

print_lock = threading.Lock()
# One git command at a time on the shared repository's worktree list.
git_lock = threading.Lock()
stopping = threading.Event()
# Files written with a fault, per slot, so an interrupt writes them back.
planted = {}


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
        fields[key.strip()] = value[1:] if value.startswith(" ") else value
    ids = collections.Counter(f.id for f in faults)
    twice = [i for i, n in ids.items() if n > 1]
    if twice:
        raise SystemExit(f"{path}: ids listed twice: {', '.join(twice)}")
    return faults


def run(args, cwd, env=None, timeout=None, log=None):
    out = subprocess.run(args, cwd=cwd, env=env, timeout=timeout, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors="replace")
    if log:
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"$ {' '.join(args)}\n{out.stdout}\n")
    return out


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
    return env


def test_env():
    env = dict(os.environ)
    env.update({"QT_QPA_PLATFORM": "offscreen", "TZ": "UTC"})
    env.pop("DISPLAY", None)
    return env


def prepare_slot(index, head, diff, untracked):
    """A scratch checkout at HEAD with this checkout's uncommitted changes,
    configured and built."""
    slot = os.path.join(PLANT_DIR, f"slot{index}")
    if not os.path.isdir(os.path.join(slot, ".git")) and not os.path.isfile(os.path.join(slot, ".git")):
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
    build = os.path.join(slot, "build")
    log = os.path.join(PLANT_DIR, f"slot{index}.log")
    open(log, "w").close()
    env = build_env(slot)
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        out = run(["cmake", "-S", slot, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                   "-DWENDRIL_BUILD_BENCHMARKS=OFF"], cwd=slot, env=env, log=log)
        if out.returncode != 0:
            raise SystemExit(f"slot{index}: cmake failed, see {log}")
    say(f"slot{index}: building the unchanged tree")
    out = run(["cmake", "--build", build, "-j", BUILD_JOBS, "--target", "wendril-app-tests"],
              cwd=slot, env=env, timeout=BUILD_TIMEOUT, log=log)
    if out.returncode != 0:
        raise SystemExit(f"slot{index}: the unchanged tree does not build, see {log}")
    return slot


def suites_of(slot, folder):
    names = set()
    for directory, _, files in os.walk(os.path.join(slot, "tests", "app", folder)):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            names.update(re.findall(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+)\s*,", text, re.M))
    return sorted(names)


def run_tests(slot, tests, log):
    """Runs each named group; returns (all passed, failed test names)."""
    build = os.path.join(slot, "build")
    failed = []
    started = time.time()
    for group in tests:
        left = max(60, TEST_TIMEOUT - (time.time() - started))
        if group.startswith("ctest:"):
            args = ["ctest", "--test-dir", build, "-R", group[len("ctest:"):], "--output-on-failure",
                    "--timeout", "300"]
        else:
            suites = suites_of(slot, group)
            if not suites:
                failed.append(f"{group}: no suites")
                continue
            # A parameterised suite's tests read Prefix/Suite.Name/param.
            patterns = [f"{s}.*:*/{s}.*" for s in suites]
            args = [os.path.join(build, "tests", "wendril-app-tests"), "--gtest_filter=" + ":".join(patterns),
                    "--gtest_brief=1"]
        try:
            out = run(args, cwd=build, env=test_env(), timeout=left, log=log)
        except subprocess.TimeoutExpired:
            failed.append(f"{group}: timed out")
            continue
        if out.returncode != 0:
            names = re.findall(r"^\[  FAILED  \] (\S+)(?: \(| *$|,)", out.stdout, re.M)
            names += re.findall(r"^\s*\d+ - (\S+) \(Failed\)", out.stdout, re.M)
            failed.extend(sorted(set(names)) or [f"{group}: exit {out.returncode}"])
    return not failed, failed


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


def try_fault(slot, fault):
    started = time.time()
    log = os.path.join(PLANT_DIR, "logs", f"{fault.id}.log")
    os.makedirs(os.path.dirname(log), exist_ok=True)
    open(log, "w").close()
    original, why = plant(slot, fault)
    if original is None:
        return "broken", why, time.time() - started
    try:
        out = run(["cmake", "--build", os.path.join(slot, "build"), "-j", BUILD_JOBS, "--target", "wendril-app-tests"],
                  cwd=slot, env=build_env(slot), timeout=BUILD_TIMEOUT, log=log)
        if out.returncode != 0:
            return "broken", "does not build", time.time() - started
        if stopping.is_set():
            return "stopped", "", time.time() - started
        passed, failed = run_tests(slot, fault.tests, log)
        return ("survived" if passed else "caught"), " ".join(failed), time.time() - started
    finally:
        restore(slot)


def summary(results, faults):
    by_folder = collections.defaultdict(collections.Counter)
    for fault in faults:
        if fault.id in results:
            by_folder[fault.folder][results[fault.id][0]] += 1
    print(f"\n{'folder':14} {'faults':>6} {'caught':>6} {'survived':>8} {'broken':>6}")
    total = collections.Counter()
    for folder in sorted(by_folder):
        c = by_folder[folder]
        total.update(c)
        print(f"{folder:14} {sum(c.values()):6} {c['caught']:6} {c['survived']:8} {c['broken']:6}")
    print(f"{'all':14} {sum(total.values()):6} {total['caught']:6} {total['survived']:8} {total['broken']:6}")
    survivors = [f for f in faults if results.get(f.id, ("",))[0] == "survived"]
    if survivors:
        print("\nsurvived:")
        for f in survivors:
            print(f"  {f.id} ({f.folder}): {f.about}")
    broken = [f for f in faults if results.get(f.id, ("",))[0] == "broken"]
    for f in broken:
        print(f"broken: {f.id}: {results[f.id][1]}")


def main():
    parser = argparse.ArgumentParser(description="Plant listed faults, build, run their tests, restore.")
    parser.add_argument("ids", nargs="*", help="fault ids or App folder names (all faults when none)")
    parser.add_argument("-j", type=int, default=2, help="scratch checkouts side by side (2)")
    parser.add_argument("--list", default=os.path.join(ROOT, "tests", "planted-faults.txt"))
    parser.add_argument("--baseline", action="store_true", help="run each named folder unchanged first")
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

    faults = read_list(options.list)
    if options.ids:
        wanted = set(options.ids)
        faults = [f for f in faults if f.id in wanted or f.folder in wanted]
        unknown = wanted - {f.id for f in faults} - {f.folder for f in faults}
        if unknown:
            raise SystemExit(f"not in the list: {', '.join(sorted(unknown))}")
    if options.check:
        bad = 0
        for fault in faults:
            with open(os.path.join(ROOT, fault.file), encoding="utf-8") as f:
                n = f.read().count(fault.find)
            if n != 1:
                bad += 1
                print(f"{fault.where}: {fault.id}: text found {n} times in {fault.file}")
        print(f"{len(faults)} faults, {bad} to fix")
        return 1 if bad else 0

    started = time.time()
    head = git("rev-parse", "HEAD").decode().strip()
    diff = git("diff", "HEAD", "--binary")
    untracked = [n for n in git("ls-files", "--others", "--exclude-standard", "-z").decode().split("\0") if n]
    slots_wanted = max(1, min(options.j, len(faults)))

    def interrupted(signum, frame):
        stopping.set()
        for slot in list(planted):
            restore(slot)
        say("stopped: every planted file written back")
        os._exit(130)

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)

    # Each scratch checkout starts on the queue as soon as it is built; with
    # --baseline the unchanged folders go first.
    groups = collections.deque(sorted({g for f in faults for g in f.tests}) if options.baseline else [])
    queue = collections.deque(faults)
    queue_lock = threading.Lock()
    results = {}
    baseline = {}
    results_path = os.path.join(PLANT_DIR, "results.tsv")
    os.makedirs(PLANT_DIR, exist_ok=True)
    open(results_path, "w").close()

    def worker(index):
        slot = prepare_slot(index, head, diff, untracked)
        say(f"slot{index}: ready after {time.time() - started:.0f} s")
        while not stopping.is_set():
            with queue_lock:
                group = groups.popleft() if groups else None
                fault = None if group or not queue else queue.popleft()
            if group:
                log = os.path.join(PLANT_DIR, "logs", f"baseline-{group.replace(':', '_')}.log")
                os.makedirs(os.path.dirname(log), exist_ok=True)
                open(log, "w").close()
                passed, failed = run_tests(slot, [group], log)
                baseline[group] = passed
                say(f"baseline {group}: {'passes' if passed else 'FAILS: ' + ' '.join(failed)}")
                continue
            if not fault:
                return
            answer, detail, seconds = try_fault(slot, fault)
            with queue_lock:
                results[fault.id] = (answer, detail, seconds)
                with open(results_path, "a", encoding="utf-8") as f:
                    f.write(f"{fault.id}\t{fault.folder}\t{answer}\t{seconds:.0f}\t{detail}\n")
            say(f"{answer:8} {fault.id} ({fault.folder}, {seconds:.0f} s) {detail}")

    with concurrent.futures.ThreadPoolExecutor(slots_wanted) as pool:
        for done in [pool.submit(worker, i) for i in range(slots_wanted)]:
            done.result()

    summary(results, faults)
    failing = sorted(g for g, passed in baseline.items() if not passed)
    if failing:
        print(f"\nfailing unchanged, so their faults count as caught for nothing: {', '.join(failing)}")
    print(f"\n{len(results)} faults in {time.time() - started:.0f} s; results in {results_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
