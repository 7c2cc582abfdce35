#!/bin/sh
# Reads the running program as a screen reader gets it (screen_reader.py):
# one run of it, in a private home, D-Bus session and keyring
# (with-secret-service.sh), with its own accessibility bus and virtual X
# server (Xvfb -displayfd, started by the run).
#
#   run-screen-reader.sh <run> <output folder>
#
# <run> is pages, pickers, settings, actions or focus. Needs WENDRIL_BINARY
# and WENDRIL_FAKE_BACKEND. Exits 77 (skipped) where a tool it needs is
# missing.
set -eu

run=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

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
exec sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/screen_reader.py" "$run"
