#!/bin/sh
# Runs a command on a virtual X server of its own and exits with its status.
# Xvfb picks the display number itself (-displayfd), so runs started at the
# same moment never meet on one display; a number chosen from the lock files
# beforehand (as xvfb-run -a does) can be taken by another run in between.
# Exits 77 (skipped) where Xvfb is missing.
#
#   with-xvfb.sh [Xvfb arguments…] -- command [arguments…]
#
# With no Xvfb arguments the screen is 1280x1024x24.
set -eu

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is missing: skipped (scripts/setup.sh installs it)"
    exit 77
fi

server_args=""
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    server_args="$server_args $1"
    shift
done
if [ "$#" -eq 0 ]; then
    echo "with-xvfb.sh: no command after --" >&2
    exit 2
fi
shift
[ -n "$server_args" ] || server_args="-screen 0 1280x1024x24"

work=$(mktemp -d)
xvfb=""
finish() {
    set +e
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' INT TERM

# Xvfb names the display it took on the pipe; the read ends when it does (or
# when it exits without one).
mkfifo "$work/display"
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r number <"$work/display" || true
if [ -z "${number:-}" ]; then
    cat "$work/xvfb.log" >&2
    echo "with-xvfb.sh: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$number"
export DISPLAY
unset XAUTHORITY

status=0
"$@" || status=$?
exit "$status"
