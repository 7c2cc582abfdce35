#!/usr/bin/env bash
# Sets up, builds, and runs every test in parallel.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

# The build folder's own debug information (line tables unless it was given
# WENDRIL_DEBUG_INFO=full): scripts/run.sh builds the same, so neither
# rebuilds after the other.
"$root/scripts/setup.sh"
cd "$build"
# Most widget tests spend their time waiting on the window, so a machine of
# two cores still runs four at once (the stress run checks that this holds).
jobs="$(nproc)"
((jobs < 4)) && jobs=4
ctest --output-on-failure --parallel "$jobs" --timeout 300
