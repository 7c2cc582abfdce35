#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (a folder of its own: none of its objects mix with build/'s) and
# runs the whole suite there. Not part of CI: a full run takes a while.
#
#   scripts/sanitize.sh                     build, then run every test
#   scripts/sanitize.sh REGEX               build, then run the tests whose names
#                                           (or programs' paths) match
#   scripts/sanitize.sh --no-build [REGEX]  run them on what is built already
#
# Each test runs with a folder of its own, build-asan/sanitizer/<test>/,
# holding its output (output.log) and every report its processes write,
# the programs it starts included (report.<pid>); a run leaves the folders of
# the tests it does not run as they were. The run ends with the tests that
# failed or left a report (also in build-asan/sanitizer/summary.txt), and
# exits 1 if there is any.
#
# WENDRIL_SANITIZE_BUILD_JOBS (5) and WENDRIL_SANITIZE_TEST_JOBS (5) set the
# parallel compiles and tests; the packages and npm modules come from
# scripts/setup.sh, run once before.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_SANITIZE_BUILD_DIR:-$root/build-asan}"
reports="$build/sanitizer"
build_jobs="${WENDRIL_SANITIZE_BUILD_JOBS:-5}"
test_jobs="${WENDRIL_SANITIZE_TEST_JOBS:-5}"
build_first=1
if [[ "${1:-}" == --no-build ]]; then
  build_first=0
  shift
fi
filter="${1:-}"

if [[ ! -d "$root/tests/e2e/node_modules" ]]; then
  echo "Run scripts/setup.sh once first: it installs the packages and the test's npm modules." >&2
  exit 2
fi

started=$(date +%s)

# Through the shared compiler cache, like the everyday build (the sanitized
# objects hash apart from the plain ones), so a second run compiles only what
# changed. Unoptimised, with line tables for the stack traces: optimising
# sanitized code triples the compile for nothing the reports need. Not
# niced: on a machine others load, a niced build barely moves; the job counts
# are what keep it from starving them.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
if ((build_first)); then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$build" -j "$build_jobs"
fi
built=$(date +%s)

# Leaks are not checked: Qt, fontconfig and GLib keep process-long caches
# they never free, so every widget test would report them; what is checked is
# every access out of bounds or after free and all undefined behaviour.
# A report goes to the test's folder, one file per process.
export ASAN_OPTIONS_BASE="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS_BASE="print_stacktrace=1:halt_on_error=0"

mkdir -p "$reports"

# Test numbers and names, as ctest lists them (the gtest cases included).
python3 - "$build" "$filter" >"$reports/tests.txt" <<'EOF'
import json, re, subprocess, sys
build, pattern = sys.argv[1], sys.argv[2]
listing = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                    check=True, capture_output=True, text=True).stdout)
for number, test in enumerate(listing["tests"], start=1):
    program = (test.get("command") or [""])[0]
    if not pattern or re.search(pattern, test["name"]) or re.search(pattern, program):
        print(number, test["name"])
EOF

run_one() {
  local number="$1" name="$2"
  local folder="$reports/${name//[^A-Za-z0-9._-]/_}"
  rm -rf "$folder"
  mkdir -p "$folder"
  local status=0
  ASAN_OPTIONS="$ASAN_OPTIONS_BASE:log_path=$folder/report" \
  UBSAN_OPTIONS="$UBSAN_OPTIONS_BASE:log_path=$folder/report" \
    ctest --test-dir "$build" -I "$number,$number" --timeout 300 --output-on-failure \
    >"$folder/output.log" 2>&1 || status=$?
  if compgen -G "$folder/report.*" >/dev/null; then
    echo "REPORT  $name  ($folder)"
  elif ((status != 0)); then
    echo "FAILED  $name  ($folder/output.log)"
  fi
}
export -f run_one
export build reports

total=$(wc -l <"$reports/tests.txt")
echo "Running $total tests, $test_jobs at a time"
# Each line is "number name"; xargs hands both to one run.
xargs -P "$test_jobs" -L 1 bash -c 'run_one "$0" "$1"' <"$reports/tests.txt" \
  | tee "$reports/summary.txt"
finished=$(date +%s)

problems=$(wc -l <"$reports/summary.txt")
echo "Built in $((built - started)) s, tested in $((finished - built)) s;" \
  "$total tests, $problems with a report or a failure."
((problems == 0))
