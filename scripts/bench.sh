#!/usr/bin/env bash
# Sets up, builds the benchmarks (left out of the everyday build) and runs
# them.
#
#   scripts/bench.sh                    every figure in one run, each beside its target: the
#                                       write benchmark (create_task against the SQLite floor,
#                                       calls per second and CPU per call), the read tools over
#                                       100,000 tasks, the application's first values, then the
#                                       other Google Benchmark programs
#   scripts/bench.sh write [OPTIONS]    only wendril-mcp's create_task against the SQLite floor,
#                                       side by side (--calls N, --rounds R, --folder DIR ...)
#   scripts/bench.sh app [ARGUMENTS]    only the application's models over 100,000 tasks
#   scripts/bench.sh instructions [N]   instructions per create_task call, counted by callgrind
#                                       over N calls (2000); needs valgrind
#   scripts/bench.sh sync [ARGUMENTS]   only the sync engine's pull and push against the fake
#                                       backend, on one core
#   scripts/bench.sh ARGUMENTS          only Google Benchmark, e.g. --benchmark_filter=Server
#
# The read tools over 100,000 tasks print each median beside its limit
# (--benchmark_filter=ServerReadTool); with WENDRIL_BENCH_WITHOUT_READ_INDEXES=1
# they run on the same file without the search and order indexes.
# WENDRIL_BENCH_MCP=PROGRAM measures another wendril-mcp (an older build, say)
# in the write and read benchmarks, for before and after on one machine.
# The machine's load average is printed first: on a shared machine the
# figures of one run compare with each other, not with another run's.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

WENDRIL_BUILD_BENCHMARKS=ON "$root/scripts/setup.sh"

# Instructions per call: the count for N calls less the count for none (the
# start-up), over N. Debug information is stripped from a copy first:
# valgrind does not read the split debug files of this build.
instructions() {
  local calls="${1:-2000}"
  if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    return 1
  fi
  local work
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  objcopy --strip-debug "$build/wendril-mcp/wendril-mcp" "$work/wendril-mcp"
  local counts=()
  for n in 0 "$calls"; do
    {
      echo '{"jsonrpc":"2.0","id":0,"method":"initialize"}'
      for ((i = 1; i <= n; i++)); do
        echo "{\"jsonrpc\":\"2.0\",\"id\":$i,\"method\":\"tools/call\",\"params\":{\"name\":\"create_task\",\"arguments\":{\"title\":\"Task number $i\"}}}"
      done
    } >"$work/input-$n"
    "$build/devtools/wendril-db" init "$work/db-$n.sqlite3" >/dev/null
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-$n" "$work/wendril-mcp" \
      --db-path "$work/db-$n.sqlite3" <"$work/input-$n" >/dev/null 2>"$work/valgrind-$n"
    counts+=("$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind-$n")")
  done
  echo "create_task: $(( (counts[1] - counts[0]) / calls )) instructions a call over $calls calls" \
    "(start-up: ${counts[0]})"
}

case "${1:-}" in
  write) shift; exec "$build/benchmarks/wendril-write-bench" "$@" ;;
  instructions) shift; instructions "$@" ;;
  sync) shift; exec taskset -c 0 "$build/benchmarks/wendril-sync-benchmarks" "$@" ;;
  app) shift; exec "$build/benchmarks/wendril-app-benchmarks" "$@" ;;
  "")
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    "$build/benchmarks/wendril-write-bench"
    "$build/benchmarks/wendril-benchmarks"
    "$build/benchmarks/wendril-app-benchmarks"
    taskset -c 0 "$build/benchmarks/wendril-sync-benchmarks"
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    ;;
  *) exec "$build/benchmarks/wendril-benchmarks" "$@" ;;
esac

# The desktop program's first frame over 10,000 tasks, last in a full run
# (it needs Xvfb; alone: build/benchmarks/wendril-first-frame-bench
# [--starts N]). Its figures are a measurement: the run goes on without them.
if [ -z "${1:-}" ]; then
  "$build/benchmarks/wendril-first-frame-bench" || echo "first frame: not measured (see above)"
fi
