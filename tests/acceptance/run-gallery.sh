#!/bin/sh
# Makes the screen gallery: the real wendril on the sample data, its whole
# screen grabbed on every page, panel, picker, sheet and settings section, in
# light and dark, into <output folder>/screen-*.png. It runs in a private home,
# D-Bus session and keyring (with-secret-service.sh); gallery.py starts its
# own virtual X server there (Xvfb -displayfd), with no compositing manager.
#
#   run-gallery.sh <output folder>
#
# With WENDRIL_GALLERY_WALK set it makes no pictures: at each stop it walks
# the accessibility tree instead (walk.py) and fails on what it finds.
#
# Needs WENDRIL_BINARY, WENDRIL_FAKE_BACKEND and WENDRIL_MCP_BINARY (the
# last stops' outside agent). Exits 77 (skipped) where a
# tool it needs is missing.
set -eu

out=$1
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing: screen gallery skipped (scripts/setup.sh installs it)"
        exit 77
    fi
done
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "python3-pyatspi or at-spi2-core is missing: screen gallery skipped (scripts/setup.sh installs them)"
    exit 77
fi

schemes=${WENDRIL_GALLERY_SCHEMES:-light dark}
mkdir -p "$out"
# Only this run's schemes are made anew: the light and dark runs may go side
# by side into one folder.
for scheme in $schemes; do
    rm -f "$out"/screen-*-"$scheme".png
done
export WENDRIL_GALLERY_OUT="$out"
export WENDRIL_ACCEPTANCE_OUT="$out/gallery-logs"
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH PYTHONHOME
# One run a scheme, each in a world of its own: the accessibility client
# keeps its first bus for the life of its process.
status=0
for scheme in $schemes; do
    sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/gallery.py" "$scheme" || status=1
done
count=$(find "$out" -maxdepth 1 -name 'screen-*.png' | wc -l)
echo "$count pictures in $out"
exit "$status"
