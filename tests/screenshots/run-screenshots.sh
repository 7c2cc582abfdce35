#!/usr/bin/env bash
# Draws the design gallery in light and dark under a virtual X server, keeps
# the pictures in the build folder and checks a few pixels of each.
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail

gallery="$1"
checker="$2"
out="$3"

here=$(cd "$(dirname "$0")" && pwd)
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: screenshots skipped"
  exit 77
fi

mkdir -p "$out"
unset QT_QPA_PLATFORM
for scheme in light dark; do
  picture="$out/design-gallery-$scheme.png"
  rm -f "$picture"
  WENDRIL_REDUCE_MOTION=1 sh "$here/../support/with-xvfb.sh" -screen 0 1920x1200x24 -- \
    "$gallery" --scheme "$scheme" --screenshot "$picture"
  "$checker" "$picture" "${picture%.png}.json"
  echo "kept $picture"
done
