#!/usr/bin/env bash
# Sets up and builds, then opens the desktop program as a development run
# with the sample data: signed in on ~/.local/share/WendrilApp-dev/
# wendril.sqlite3, no backend needed. Arguments are passed on to wendril.
# Without a display the program says so; this then shows how to reach the
# same planner through wendril-mcp instead.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

# A development run: its own data folder, keychain service and settings.
export WENDRIL_ENVIRONMENT=development
# The sample-data sign-in; set your own to use another.
export WENDRIL_SEED_TOKEN="${WENDRIL_SEED_TOKEN:-amber-otter-fig-sun}"

# "wendrilapp" links (e-mailed sign-in links) open this build.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
cp "$build/wendril/wendril.desktop" "$applications/wendril.desktop"
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default wendril.desktop x-scheme-handler/wendrilapp >/dev/null 2>&1 || true
fi

status=0
"$build/wendril/wendril" --seed-data "$@" || status=$?
if [[ $status -eq 2 ]]; then
  database="${XDG_DATA_HOME:-$HOME/.local/share}/WendrilApp-dev/wendril.sqlite3"
  echo "For example, on the development database:" >&2
  echo "  $build/devtools/wendril-db init $database" >&2
  echo "  $build/wendril-mcp/wendril-mcp --db-path $database" >&2
fi
exit "$status"
