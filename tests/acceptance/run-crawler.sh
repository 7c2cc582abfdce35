#!/bin/sh
# The keyboard crawler (crawler.py): one group of its starts, in a private
# home, D-Bus session and keyring (with-secret-service.sh), with its own
# accessibility bus and virtual X server (Xvfb -displayfd); with --orca,
# Debian's Orca listens too and the run holds /tmp/wendril-orca.lock.
#
#   run-crawler.sh <group> <output folder> [--orca]
#
# Each run's summary goes to <output folder>/summary-<group>.txt. Needs
# WENDRIL_BINARY and WENDRIL_FAKE_BACKEND. Exits 77 (skipped) where a tool
# it needs is missing.
set -eu

group=$1
out=$2
orca=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

if [ "$orca" = "--orca" ] && ! command -v orca >/dev/null 2>&1; then
    echo "Orca is missing: skipped (scripts/setup.sh installs it)"
    exit 77
fi
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is missing: skipped (scripts/setup.sh installs it)"
    exit 77
fi
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "python3-pyatspi or at-spi2-core is missing: skipped (scripts/setup.sh installs them)"
    exit 77
fi

run=$group
[ "$orca" = "--orca" ] && run="orca-$group"
rm -rf "${out:?}/$run"
mkdir -p "$out/$run"
rm -f "$out/summary-$run.txt"
export WENDRIL_GALLERY_OUT="$out/$run"
export WENDRIL_ACCEPTANCE_OUT="$out/$run"
export WENDRIL_CRAWLER_SUMMARY="$out"
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH PYTHONHOME
exec sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/crawler.py" "$group" $orca
