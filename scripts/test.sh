#!/usr/bin/env bash
# Sets up, builds, and runs every test in parallel.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
