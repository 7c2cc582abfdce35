#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (a folder of its own: none of its objects mix with build/'s) and
# runs the whole suite there. Not part of CI: a full run takes a while.
#
#   scripts/sanitize.sh            build, then run every test
#   scripts/sanitize.sh REGEX      build, then run the tests whose names match
#
# Each test runs with a folder of its own, build-asan/sanitizer/<test>/,
# holding its output (output.log) and every report its processes write,
# the programs it starts included (report.<pid>). The run ends with the tests
# that failed or left a report, and exits 1 if there is any.
#
# WENDRIL_SANITIZE_BUILD_JOBS (8) and WENDRIL_SANITIZE_TEST_JOBS (6) set the
# parallel compiles and tests; the packages and npm modules come from
# scripts/setup.sh, run once before.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_SANITIZE_BUILD_DIR:-$root/build-asan}"
reports="$build/sanitizer"
build_jobs="${WENDRIL_SANITIZE_BUILD_JOBS:-8}"
test_jobs="${WENDRIL_SANITIZE_TEST_JOBS:-6}"
filter="${1:-}"

if [[ ! -d "$root/tests/e2e/node_modules" ]]; then
  echo "Run scripts/setup.sh once first: it installs the packages and the test's npm modules." >&2
  exit 2
fi

started=$(date +%s)

# No ccache: sanitized objects would only crowd the cache the everyday
# builds share. Debug information stays whole for readable stack traces.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCCACHE_PROGRAM=CCACHE_PROGRAM-NOTFOUND \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
nice -n 10 cmake --build "$build" -j "$build_jobs"
built=$(date +%s)

# Leaks are not checked: Qt, fontconfig and GLib keep process-long caches
# they never free, so every widget test would report them; what is checked is
# every access out of bounds or after free and all undefined behaviour.
# A report goes to the test's folder, one file per process.
export ASAN_OPTIONS_BASE="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS_BASE="print_stacktrace=1:halt_on_error=0"

rm -rf "$reports"
mkdir -p "$reports"

# Test numbers and names, as ctest lists them (the gtest cases included).
python3 - "$build" "$filter" >"$reports/tests.txt" <<'EOF'
import json, re, subprocess, sys
build, pattern = sys.argv[1], sys.argv[2]
listing = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                    check=True, capture_output=True, text=True).stdout)
for number, test in enumerate(listing["tests"], start=1):
    if not pattern or re.search(pattern, test["name"]):
        print(number, test["name"])
EOF

run_one() {
  local number="$1" name="$2"
  local folder="$reports/${name//[^A-Za-z0-9._-]/_}"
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
nice -n 10 xargs -P "$test_jobs" -L 1 bash -c 'run_one "$0" "$1"' <"$reports/tests.txt" \
  | tee "$reports/summary.txt"
finished=$(date +%s)

problems=$(wc -l <"$reports/summary.txt")
echo "Built in $((built - started)) s, tested in $((finished - built)) s;" \
  "$total tests, $problems with a report or a failure."
((problems == 0))
