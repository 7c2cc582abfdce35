#!/usr/bin/env bash
# Sets up, builds the benchmarks (left out of the everyday build) and runs
# them; arguments go to Google Benchmark, e.g. --benchmark_filter=Server.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

WENDRIL_BUILD_BENCHMARKS=ON "$root/scripts/setup.sh"
exec "$build/benchmarks/wendril-benchmarks" "$@"
