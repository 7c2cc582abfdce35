#!/bin/sh
# What Orca says of the running program, key by key (orca_hears.py): one
# run, in a private home, D-Bus session and keyring (with-secret-service.sh),
# with its own accessibility bus, virtual X server (Xvfb -displayfd) and
# Orca, which holds /tmp/wendril-orca.lock while it runs.
#
#   run-orca.sh <run> <output folder>
#
# Needs WENDRIL_BINARY and WENDRIL_FAKE_BACKEND. Exits 77 (skipped) where
# Orca or another tool it needs is missing.
set -eu

run=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v orca >/dev/null 2>&1; then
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

rm -rf "${out:?}/$run"
mkdir -p "$out/$run"
export WENDRIL_GALLERY_OUT="$out/$run"
export WENDRIL_ACCEPTANCE_OUT="$out/$run"
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH PYTHONHOME
exec sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/orca_hears.py" "$run"
