#!/bin/sh
# The scheme switch: every stop of the screen gallery shown in a program
# started light and in one started dark, each grabbed, switched to the other
# scheme while shown and grabbed again; a stop switched to a scheme must look
# as the same stop started in it (compare_schemes.py). The two programs run
# side by side, each in a world of its own (with-secret-service.sh: home,
# D-Bus session, keyring; schemes.py: its own Xvfb).
#
#   run-schemes.sh <settings|portal> <output folder>
#
# "settings" switches through the settings window's Appearance tiles;
# "portal" puts Appearance on Auto and switches the desktop's settings portal
# (a fake one on each world's D-Bus session). Needs WENDRIL_BINARY and
# WENDRIL_FAKE_BACKEND. Exits 77 (skipped) where a tool it needs is missing.
set -eu

way=$1
out=$2/$way
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is missing: scheme switch skipped (scripts/setup.sh installs it)"
    exit 77
fi
if [ ! -x /usr/libexec/at-spi-bus-launcher ] || ! /usr/bin/python3 -c 'import pyatspi, gi' 2>/dev/null; then
    echo "python3-pyatspi, python3-gi or at-spi2-core is missing: scheme switch skipped (scripts/setup.sh installs them)"
    exit 77
fi

rm -rf "$out"
mkdir -p "$out"
export WENDRIL_GALLERY_OUT="$out"
export WENDRIL_ACCEPTANCE_OUT="$out/logs"
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH PYTHONHOME

sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/schemes.py" "$way" light &
light=$!
sh "$here/../keychain/with-secret-service.sh" /usr/bin/python3 "$here/schemes.py" "$way" dark &
dark=$!
status=0
wait "$light" || status=1
wait "$dark" || status=1
/usr/bin/python3 "$here/compare_schemes.py" "$out" "$way" || status=1
exit "$status"
