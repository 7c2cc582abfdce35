#!/usr/bin/env python3
"""Several wendril-mcp servers writing one database file at once (not part of
CI: it takes a while). Two runs:

  log   : N servers write for S seconds; prints the largest size the
          write-ahead log reached (sampled every 20 ms).
  kills : R rounds of 3 to 5 servers writing for a moment, all killed with
          SIGKILL, then a server started on the file: counts the starts that
          failed, the answered writes missing from the file and failed
          integrity checks.

  scripts/writers-soak.py log [--servers 4] [--seconds 60]
  scripts/writers-soak.py kills [--rounds 100]

Expects a built tree (scripts/setup.sh); WENDRIL_BUILD_DIR names another.
"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.environ.get("WENDRIL_BUILD_DIR", os.path.join(root, "build"))
server_binary = os.path.join(build, "wendril-mcp", "wendril-mcp")
db_tool = os.path.join(build, "wendril-db", "wendril-db")


def find(binary_name, fallback):
    if os.path.exists(fallback):
        return fallback
    for folder, _, files in os.walk(build):
        if binary_name in files:
            return os.path.join(folder, binary_name)
    sys.exit(f"{binary_name} is not built in {build}")


class Server:
    """A server fed create_task calls one at a time; keeps the ids it was answered."""

    def __init__(self, path, prefix):
        self.process = subprocess.Popen([server_binary, "--db-path", path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.prefix = prefix
        self.answered = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        number = 0
        try:
            while not self.stop.is_set():
                number += 1
                request = {"jsonrpc": "2.0", "id": number, "method": "tools/call",
                           "params": {"name": "create_task", "arguments": {"title": f"{self.prefix} {number}"}}}
                self.process.stdin.write((json.dumps(request) + "\n").encode())
                self.process.stdin.flush()
                line = self.process.stdout.readline()
                if not line:
                    return
                reply = json.loads(line)
                result = reply.get("result", {})
                if result.get("isError"):
                    continue
                text = result["content"][0]["text"]
                self.answered.append(json.loads(text)["task_id"])
        except (BrokenPipeError, ValueError, OSError):
            return

    def kill(self):
        self.stop.set()
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.thread.join()

    def finish(self):
        self.stop.set()
        self.thread.join()
        self.process.stdin.close()
        self.process.wait()
        return self.process.returncode


def new_database(folder):
    path = os.path.join(folder, "wendril.sqlite")
    subprocess.run([db_tool, "init", path], check=True, stdout=subprocess.DEVNULL)
    return path


def log_run(servers, seconds):
    with tempfile.TemporaryDirectory() as folder:
        path = new_database(folder)
        running = [Server(path, f"Writer{w}") for w in range(servers)]
        largest = 0
        started = time.monotonic()
        while time.monotonic() - started < seconds:
            try:
                largest = max(largest, os.path.getsize(path + "-wal"))
            except OSError:
                pass
            time.sleep(0.02)
        statuses = [server.finish() for server in running]
        answered = sum(len(server.answered) for server in running)
        print(f"{servers} servers, {seconds} s: {answered} writes answered, exit statuses {statuses}, "
              f"largest log {largest} bytes ({largest / 1e6:.1f} MB)")


def kills_run(rounds):
    failed_starts = lost = damaged = answered = kills = 0
    with tempfile.TemporaryDirectory() as folder:
        path = new_database(folder)
        ids = []
        for round_number in range(rounds):
            running = [Server(path, f"Round{round_number}-{w}") for w in range(random.randint(3, 5))]
            time.sleep(random.uniform(0.2, 1.5))
            for server in running:
                server.kill()
                kills += 1
                ids.extend(server.answered)
                answered += len(server.answered)
            keep = os.environ.get("WENDRIL_SOAK_KEEP")
            if keep:
                for suffix in ("", "-wal", "-shm"):
                    if os.path.exists(path + suffix):
                        subprocess.run(["cp", path + suffix, os.path.join(keep, f"round{round_number}{suffix or '.db'}")])
            check = subprocess.run([server_binary, "--db-path", path], input=b"", capture_output=True)
            if check.stderr:
                print(f"round {round_number}: {check.stderr.decode().strip()}")
            if check.returncode != 0:
                failed_starts += 1
                print(f"round {round_number}: start failed: {check.stderr.decode().strip()}")
            db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
            try:
                integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
            except sqlite3.DatabaseError as error:
                integrity = str(error)
            if integrity != "ok":
                damaged += 1
                print(f"round {round_number}: {integrity}; files: {sorted(os.listdir(folder))}")
                break
            present = {row[0] for row in db.execute("SELECT id FROM task")}
            db.close()
            missing = [task for task in ids if task not in present]
            lost += len(missing)
            ids = []
    print(f"{rounds} rounds, {kills} servers killed, {answered} writes answered: {failed_starts} starts failed, "
          f"{lost} answered writes missing, {damaged} integrity checks failed")


def main():
    global server_binary, db_tool
    parser = argparse.ArgumentParser()
    parser.add_argument("run", choices=["log", "kills"])
    parser.add_argument("--servers", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rounds", type=int, default=100)
    arguments = parser.parse_args()
    server_binary = find("wendril-mcp", server_binary)
    db_tool = find("wendril-db", db_tool)
    if arguments.run == "log":
        log_run(arguments.servers, arguments.seconds)
    else:
        kills_run(arguments.rounds)


if __name__ == "__main__":
    main()
