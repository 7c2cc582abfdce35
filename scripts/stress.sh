#!/usr/bin/env bash
# Runs the whole suite under load, to find tests that hang on the machine's
# pace rather than on the code (not part of CI: it takes a while). In one
# time zone (--zone, else UTC) it runs:
#   1. ctest with twice as many jobs as the machine has cores;
#   2. ctest pinned to two cores (taskset), with four jobs;
#   3. the sync convergence soak over many seeds, one process per core.
# Every failing test is reported with the run it failed in (or its seed),
# and the script exits non-zero when any failed. Expects a built tree
# (scripts/setup.sh); logs stay in build/stress/.
#
#   scripts/stress.sh [--zone America/Los_Angeles] [--seeds 400]
#
# The full check is three runs in a row, two of them far from UTC:
#   for z in UTC America/Los_Angeles Pacific/Kiritimati; do scripts/stress.sh --zone "$z" || break; done
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"
zone=UTC
seeds=400
while (($#)); do
  case "$1" in
    --zone) zone="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    *) echo "usage: $0 [--zone ZONE] [--seeds N]" >&2; exit 2 ;;
  esac
done

if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "No built tree in $build: run scripts/setup.sh first." >&2
  exit 2
fi
if [[ ! -e "/usr/share/zoneinfo/$zone" ]]; then
  echo "Unknown time zone: $zone" >&2
  exit 2
fi

cores="$(nproc)"
logs="$build/stress/$(date -u +%Y%m%d-%H%M%S)-${zone//\//-}"
mkdir -p "$logs"
failures="$logs/failures.txt"
: >"$failures"
# The suite's own tests take their zone from WENDRIL_TEST_TZ (see
# tests/TestEnvironment.cmake); everything else from TZ.
export WENDRIL_TEST_TZ="$zone" TZ="$zone"

echo "Stress run in $zone on $cores cores; logs in $logs"

# One whole-suite run: its name, then the command line that starts ctest
# (with any wrapper in front). Its failing tests join the failures list.
suite() {
  local name="$1"; shift
  local started=$SECONDS
  local failed="$build/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  (cd "$build" && "$@" --output-on-failure --timeout 300 >"$logs/$name.log" 2>&1)
  local status=$?
  if ((status != 0)) && [[ -s "$failed" ]]; then
    sed "s|^[0-9]*:|run $name in $zone: |" "$failed" >>"$failures"
  elif ((status != 0)); then
    echo "run $name in $zone: ctest exited with $status (see $logs/$name.log)" >>"$failures"
  fi
  echo "  $name: $(grep -E "tests passed" "$logs/$name.log" | tail -1) ($((SECONDS - started)) s)"
}

suite "loaded-j$((2 * cores))" ctest --parallel "$((2 * cores))"
if command -v taskset >/dev/null && ((cores >= 2)); then
  suite "two-cores" taskset -c 0,1 ctest --parallel 4
else
  echo "run two-cores: taskset is missing or the machine has one core" >>"$failures"
fi

# The soak: the seeds shared out between one process per core, each seed's
# failure reported with its number.
started=$SECONDS
per=$(((seeds + cores - 1) / cores))
pids=()
for ((i = 0; i < cores; ++i)); do
  WENDRIL_SOAK_SEEDS="$per" WENDRIL_SOAK_FIRST_SEED="$((1000 + i * per))" \
    "$build/tests/wendril-core-tests" --gtest_filter='ConvergenceSoak.*' >"$logs/soak-$i.log" 2>&1 &
  pids+=("$!")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    grep -ohE "seed [0-9]+ failed" "$logs/soak-$i.log" | sed "s|^|soak in $zone: |" >>"$failures"
    grep -q "seed [0-9]* failed" "$logs/soak-$i.log" ||
      echo "soak: process $i failed without a seed (see $logs/soak-$i.log)" >>"$failures"
  fi
done
echo "  soak: seeds 1000 to $((1000 + cores * per - 1)) ($((SECONDS - started)) s)"

if [[ -s "$failures" ]]; then
  echo "Failed:"
  sed 's/^/  /' "$failures"
  exit 1
fi
echo "No failures."
