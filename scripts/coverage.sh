#!/usr/bin/env bash
# Builds everything with GCC's coverage instrumentation into build-coverage/
# (a folder of its own: none of its objects mix with build/'s), runs the
# suite there and writes which branches of the programs' code no test takes.
# A map to read, not a gate: it has no figure to reach and CI does not run it.
#
#   scripts/coverage.sh                     build, run every test, report
#   scripts/coverage.sh REGEX               build, run the tests whose names
#                                           match, report what they take
#   scripts/coverage.sh --no-build [REGEX]  run and report on what is built
#   scripts/coverage.sh --report-only       report on the last run's counts
#
# What it writes, in build-coverage/coverage/:
#   folders.txt   per folder (App/<folder>, WendrilCore/<folder>, ...): the
#                 branches no test takes, of how many, and the lines no test runs
#   files.txt     per file: the same, and the lines holding a branch never taken
#   html/         every file's source, each untaken branch marked on its line
#   summary.json  gcovr's per-file figures, for scripts
#   tests.txt     the tests that failed in the run (their counts still count)
#
# Exception edges (every call that can throw) and branches the compiler
# proves unreachable are left out: they are the compiler's, not the code's.
#
# WENDRIL_COVERAGE_BUILD_JOBS (5) and WENDRIL_COVERAGE_TEST_JOBS (8) set the
# parallel compiles and tests; WENDRIL_COVERAGE_EXCLUDE, a ctest -E regex,
# leaves the tests it matches out (the screen-reader journeys, which wait
# their turn for the machine's one Orca: '^Acceptance\.'). The packages and
# npm modules come from scripts/setup.sh, run once before. The report tool
# (Debian's gcovr) is installed here when it is missing: only this script
# needs it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_COVERAGE_BUILD_DIR:-$root/build-coverage}"
out="$build/coverage"
build_jobs="${WENDRIL_COVERAGE_BUILD_JOBS:-5}"
test_jobs="${WENDRIL_COVERAGE_TEST_JOBS:-8}"
build_first=1
run_tests=1
case "${1:-}" in
  --no-build) build_first=0; shift ;;
  --report-only) build_first=0; run_tests=0; shift ;;
esac
filter="${1:-}"

if [[ ! -d "$root/tests/e2e/node_modules" ]]; then
  echo "Run scripts/setup.sh once first: it installs the packages and the test's npm modules." >&2
  exit 2
fi
if ! command -v gcovr >/dev/null 2>&1; then
  echo "Installing gcovr"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends gcovr
fi

started=$(date +%s)

# Through the shared compiler cache like the everyday build (the
# instrumented objects hash apart from the plain ones). Unoptimised, so each
# branch in the report is one in the source, not one the optimiser made or
# merged; NDEBUG, so the asserts add none. Atomic counters: the tests run in
# parallel and several processes of one test share a counter file.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
flags="--coverage -fprofile-update=atomic"
if ((build_first)); then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" >/dev/null
  cmake --build "$build" -j "$build_jobs"
fi
built=$(date +%s)

mkdir -p "$out"
if ((run_tests)); then
  # Counts add up across runs: a run starts from none, so the map is this
  # run's alone.
  find "$build" -name '*.gcda' -delete
  args=(--test-dir "$build" --parallel "$test_jobs" --timeout 900)
  if [[ -n "$filter" ]]; then args+=(-R "$filter"); fi
  if [[ -n "${WENDRIL_COVERAGE_EXCLUDE:-}" ]]; then args+=(-E "$WENDRIL_COVERAGE_EXCLUDE"); fi
  # A failing test still counts what it ran; the run goes on to the report.
  ctest "${args[@]}" >"$out/ctest.log" 2>&1 || true
  grep -E '^\s+[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)' "$out/ctest.log" \
    >"$out/tests.txt" || true
  grep -E 'tests passed' "$out/ctest.log" | tail -n 1 || true
fi
tested=$(date +%s)

# The programs' own code only: not the tests, the tools or what the build
# generates. The counts are searched in the build folder, CMake's compiler
# checks left out; gcov's working files go to the report's folder.
report=(gcovr --root "$root" -j "$(nproc)"
  --filter "$root/App/" --filter "$root/WendrilCore/"
  --filter "$root/wendril/" --filter "$root/wendril-mcp/"
  --exclude-directories '.*/CMakeFiles/[0-9][^/]*'
  --exclude-unreachable-branches --exclude-throw-branches
  --gcov-ignore-parse-errors)
rm -rf "$out/html"
mkdir -p "$out/html"
(cd "$out" && "${report[@]}" --branches --txt "$out/files.txt" \
  --json-summary "$out/summary.json" --json-summary-pretty \
  --html-details "$out/html/index.html" "$build" >/dev/null)

# Per folder, from gcovr's per-file figures.
python3 - "$out/summary.json" >"$out/folders.txt" <<'EOF'
import json, sys
from collections import defaultdict
files = json.load(open(sys.argv[1]))["files"]
folders = defaultdict(lambda: [0, 0, 0, 0])
for f in files:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    c = folders[folder]
    c[0] += f["branch_total"] - f["branch_covered"]
    c[1] += f["branch_total"]
    c[2] += f["line_total"] - f["line_covered"]
    c[3] += f["line_total"]
print(f"{'folder':32} {'untaken branches':>18} {'lines not run':>16}")
for folder in sorted(folders):
    u, t, lu, lt = folders[folder]
    print(f"{folder:32} {u:>8} of {t:<7} {lu:>7} of {lt:<7}")
u = sum(c[0] for c in folders.values()); t = sum(c[1] for c in folders.values())
lu = sum(c[2] for c in folders.values()); lt = sum(c[3] for c in folders.values())
print(f"{'all':32} {u:>8} of {t:<7} {lu:>7} of {lt:<7}")
EOF
finished=$(date +%s)

cat "$out/folders.txt"
echo "Built in $((built - started)) s, tested in $((tested - built)) s," \
  "reported in $((finished - tested)) s: $out/ (folders.txt, files.txt, html/index.html)"
if [[ -s "$out/tests.txt" ]]; then
  echo "Tests that failed in the run (their counts are in the map):"
  cat "$out/tests.txt"
fi
