#!/bin/sh
# The golden screens: the screen gallery made at its fixed moment
# (run-gallery.sh with WENDRIL_GALLERY_GOLDEN) into <output folder>/<scheme>,
# then each picture compared with its reference in golden/ (compare_golden.py).
#
#   run-golden.sh <scheme> <output folder>
#
# Needs WENDRIL_BINARY, WENDRIL_FAKE_BACKEND and WENDRIL_MCP_BINARY (the
# last stops' outside agent). Exits 77 (skipped) where a
# tool the gallery needs is missing; a missing libfaketime fails (set-up
# installs it).
set -eu

scheme=$1
out=$2/$scheme
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out"
export WENDRIL_GALLERY_GOLDEN=1
export WENDRIL_GALLERY_SCHEMES="$scheme"
status=0
sh "$here/run-gallery.sh" "$out" || status=$?
if [ "$status" -eq 77 ]; then
    exit 77
fi
/usr/bin/python3 "$here/compare_golden.py" "$out" "$here/golden" "$scheme" || status=1
exit "$status"
