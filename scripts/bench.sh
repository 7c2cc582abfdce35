#!/usr/bin/env bash
# Sets up, builds the benchmarks (left out of the everyday build) and runs
# them.
#
#   scripts/bench.sh                    every figure in one run, each beside its target: the
#                                       write benchmark (create_task against the SQLite floor,
#                                       calls per second and CPU per call), its instructions,
#                                       the pipelined writes beside the memory server, the read tools over
#                                       100,000 tasks, search_tasks over 1,000 to 1,000,000
#                                       tasks, the bulk insert, the application's first values,
#                                       the first pull, then the desktop program's first frame
#                                       over 10,000 and 100,000 tasks (needs Xvfb)
#   scripts/bench.sh write [OPTIONS]    only wendril-mcp's create_task against the SQLite floor,
#                                       side by side (--calls N, --rounds R, --folder DIR ...)
#   scripts/bench.sh app [ARGUMENTS]    only the application's models over 100,000 tasks
#   scripts/bench.sh instructions [N]   instructions per create_task call beside the floor's per
#                                       task, counted by callgrind over N calls (2000); needs
#                                       valgrind
#   scripts/bench.sh pipelined [R]      3,000 create_task calls piped in at once beside the
#                                       reference memory server's 3,000 create_entities, the
#                                       medians of R rounds (5) and their ratio; needs node and
#                                       the end-to-end test's npm packages
#   scripts/bench.sh sync [ARGUMENTS]   only the sync engine's pull and push against the fake
#                                       backend, on one core
#   scripts/bench.sh ARGUMENTS          only Google Benchmark, e.g. --benchmark_filter=Server
#
# The search files of up to a million tasks are made at their first run and
# kept in build/benchmark-data (remove it to make them again).
# The read tools over 100,000 tasks print each median beside its limit
# (--benchmark_filter=ServerReadTool); with WENDRIL_BENCH_WITHOUT_READ_INDEXES=1
# they run on the same file without the search and order indexes.
# WENDRIL_BENCH_MCP=PROGRAM measures another wendril-mcp (an older build, say)
# in the write and read benchmarks, for before and after on one machine.
# The machine's load average is printed first: on a shared machine the
# figures of one run compare with each other, not with another run's. The
# full run ends with every figure that has a target, each beside it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

WENDRIL_BUILD_BENCHMARKS=ON "$root/scripts/setup.sh"

# Instructions per call: the count for N calls less the count for none (the
# start-up), over N; the same for the floor program writing N tasks, and the
# ratio of the two against its target. Debug information is stripped from a
# copy first: valgrind does not read the split debug files of this build.
instructions() {
  local calls="${1:-2000}"
  if ! command -v valgrind >/dev/null 2>&1; then
    echo "instructions: valgrind is not installed (apt-get install valgrind)" >&2
    return 1
  fi
  local work parent=""
  # On a tmpfs when there is one: the count is the same, the run shorter.
  if [[ -d /dev/shm && -w /dev/shm ]]; then parent="/dev/shm"; fi
  work="$(mktemp -d ${parent:+-p "$parent"})"
  trap 'rm -rf "$work"' RETURN
  objcopy --strip-debug "$build/wendril-mcp/wendril-mcp" "$work/wendril-mcp"
  objcopy --strip-debug "$build/benchmarks/wendril-write-floor" "$work/wendril-write-floor"
  # The instructions one run of a program counted.
  counted() { sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$1"; }
  local server=() floor=()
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
    server+=("$(counted "$work/valgrind-$n")")
    "$build/devtools/wendril-db" init "$work/floor-$n.sqlite3" >/dev/null
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-floor-$n" "$work/wendril-write-floor" \
      "$work/floor-$n.sqlite3" "$n" >/dev/null 2>"$work/valgrind-floor-$n"
    floor+=("$(counted "$work/valgrind-floor-$n")")
  done
  local serverPerCall=$(((server[1] - server[0]) / calls))
  local floorPerCall=$(((floor[1] - floor[0]) / calls))
  echo "create_task: $serverPerCall instructions a call, the floor $floorPerCall a task, over $calls calls" \
    "(start-up: ${server[0]} and ${floor[0]})"
  awk -v server="$serverPerCall" -v floor="$floorPerCall" 'BEGIN {
    ratio = server / floor
    printf "  instructions: %.2f times the floor'"'"'s a call, target <= 1.1: %s\n", ratio,
      ratio <= 1.1 ? "within target" : "OFF TARGET"
  }'
}

# 3,000 writes piped in at once, wendril-mcp's create_task against the
# reference memory server's create_entities (the end-to-end test's npm
# packages), each on a fresh file in turn, ROUNDS rounds (5); the medians of
# the wall times and their ratio against its target. The peer answers every
# call but keeps what its racing writes leave.
pipelined() {
  local rounds="${1:-5}" calls=3000
  local peer="$root/tests/e2e/node_modules/@modelcontextprotocol/server-memory/dist/index.js"
  if ! command -v node >/dev/null 2>&1 || [[ ! -f "$peer" ]]; then
    echo "pipelined: needs node and the end-to-end test's npm packages (scripts/setup.sh)" >&2
    return 1
  fi
  local work parent=""
  if [[ -d /dev/shm && -w /dev/shm ]]; then parent="/dev/shm"; fi
  work="$(mktemp -d ${parent:+-p "$parent"})"
  trap 'rm -rf "$work"' RETURN
  local init='{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}'
  local ready='{"jsonrpc":"2.0","method":"notifications/initialized"}'
  {
    echo "$init"; echo "$ready"
    for ((i = 1; i <= calls; i++)); do
      echo "{\"jsonrpc\":\"2.0\",\"id\":$i,\"method\":\"tools/call\",\"params\":{\"name\":\"create_task\",\"arguments\":{\"title\":\"Task number $i\"}}}"
    done
  } >"$work/server-input"
  {
    echo "$init"; echo "$ready"
    for ((i = 1; i <= calls; i++)); do
      echo "{\"jsonrpc\":\"2.0\",\"id\":$i,\"method\":\"tools/call\",\"params\":{\"name\":\"create_entities\",\"arguments\":{\"entities\":[{\"name\":\"Task number $i\",\"entityType\":\"task\",\"observations\":[]}]}}}"
    done
  } >"$work/peer-input"
  "$build/devtools/wendril-db" init "$work/empty.sqlite3" >/dev/null
  # Seconds of one run of a command, by the shell's own clock.
  seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc; }
  local server=() peerTimes=() round
  for ((round = 1; round <= rounds; round++)); do
    cp "$work/empty.sqlite3" "$work/db.sqlite3"
    rm -f "$work/db.sqlite3-wal" "$work/db.sqlite3-shm" "$work/memory.jsonl"
    server+=("$(seconds sh -c "'$build/wendril-mcp/wendril-mcp' --db-path '$work/db.sqlite3' <'$work/server-input' >/dev/null")")
    peerTimes+=("$(seconds sh -c "MEMORY_FILE_PATH='$work/memory.jsonl' node '$peer' <'$work/peer-input' >/dev/null 2>&1")")
  done
  local kept
  kept=$(sqlite3 "$work/db.sqlite3" "SELECT count(*) FROM task" 2>/dev/null || echo "?")
  printf '%s\n' "${server[@]}" | sort -g >"$work/server-times"
  printf '%s\n' "${peerTimes[@]}" | sort -g >"$work/peer-times"
  awk -v kept="$kept" -v peerKept="$(wc -l <"$work/memory.jsonl" 2>/dev/null || echo 0)" -v calls="$calls" '
    NR == FNR { s[++n] = $1; next } { p[++m] = $1 }
    END {
      ms = (n % 2) ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
      mp = (m % 2) ? p[(m + 1) / 2] : (p[m / 2] + p[m / 2 + 1]) / 2
      printf "pipelined writes: %d calls in %.3f s against the memory server'"'"'s %.3f s (medians of %d rounds); kept %s and %s\n", calls, ms, mp, n, kept, peerKept
      printf "  pipelined writes: %.2f of the memory server'"'"'s time, target <= 0.5: %s\n", ms / mp, ms / mp <= 0.5 ? "within target" : "OFF TARGET"
    }' "$work/server-times" "$work/peer-times"
}

case "${1:-}" in
  write) shift; exec "$build/benchmarks/wendril-write-bench" "$@" ;;
  instructions) shift; instructions "$@" ;;
  pipelined) shift; pipelined "$@" ;;
  sync) shift; exec taskset -c 0 "$build/benchmarks/wendril-sync-benchmarks" "$@" ;;
  app) shift; exec "$build/benchmarks/wendril-app-benchmarks" "$@" ;;
  "")
    # Every program's output is kept too, for the targets at the end.
    output="$(mktemp)"
    trap 'rm -f "$output"' EXIT
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    "$build/benchmarks/wendril-write-bench" | tee -a "$output"
    instructions | tee -a "$output" || true
    pipelined | tee -a "$output" || true
    "$build/benchmarks/wendril-benchmarks" | tee -a "$output"
    "$build/benchmarks/wendril-app-benchmarks" | tee -a "$output"
    taskset -c 0 "$build/benchmarks/wendril-sync-benchmarks" | tee -a "$output"
    # The desktop program's first frame over 10,000 and over 100,000 tasks
    # (it needs Xvfb; alone: build/benchmarks/wendril-first-frame-bench
    # [--starts N] [--tasks N]). Its figures are a measurement: the run goes
    # on without them.
    for tasks in 10000 100000; do
      "$build/benchmarks/wendril-first-frame-bench" --tasks "$tasks" | tee -a "$output" ||
        echo "first frame over $tasks tasks: not measured (see above)"
    done
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "every figure beside its target (the floor's figures above, in the same run):"
    grep -E "within target|OVER TARGET|OFF TARGET" "$output" | sed -E 's/^ *//; s/^/  /'
    ;;
  *) exec "$build/benchmarks/wendril-benchmarks" "$@" ;;
esac
