#!/bin/sh
# Runs one acceptance journey in a world of its own: a private home, XDG
# folders, D-Bus session and keyring (with-secret-service.sh), inside which a
# virtual X server (xvfb-run) whose screen is kept in a file, so a failing
# journey leaves it behind. The driver is Debian's Python with pyatspi.
# Every journey gets its own display number (see below).
#
#   run-journey.sh <journey> <output folder>
#
# Needs WENDRIL_BINARY, WENDRIL_MCP_BINARY, WENDRIL_FAKE_BACKEND and
# WENDRIL_FAKE_MODEL.
set -eu

journey=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is missing: acceptance journey skipped"
    exit 0
fi
for need in /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
    if [ ! -x "$need" ]; then
        echo "run-journey.sh: $need is missing: run scripts/setup.sh" >&2
        exit 1
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "run-journey.sh: python3-pyatspi is missing: run scripts/setup.sh" >&2
    exit 1
fi

# A display number of its own. xvfb-run -a picks the first free number, and
# two journeys started at the same moment can pick the same one; here each
# takes a number by making its reservation folder (mkdir is atomic), past the
# numbers other xvfb-run -a users take first. A reservation whose journey is
# gone is taken back.
reservations="${TMPDIR:-/tmp}/wendril-acceptance-displays"
mkdir -p "$reservations"
display=""
number=150
while [ -z "$display" ] && [ "$number" -lt 400 ]; do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        if mkdir "$reservations/$number" 2>/dev/null; then
            echo $$ >"$reservations/$number/pid"
            display=$number
            break
        fi
        owner=$(cat "$reservations/$number/pid" 2>/dev/null || true)
        if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then
            rm -rf "$reservations/$number"
            continue
        fi
    fi
    number=$((number + 1))
done
if [ -z "$display" ]; then
    echo "run-journey.sh: no free display number" >&2
    exit 1
fi
trap 'rm -rf "$reservations/$display"' EXIT

rm -rf "$out/$journey"
mkdir -p "$out/$journey/screen"
export WENDRIL_ACCEPTANCE_OUT="$out"
export WENDRIL_ACCEPTANCE_SCREEN="$out/$journey/screen"
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH PYTHONHOME

# -noreset: the server does not reset (refusing connections meanwhile) when
# its last client leaves.
status=0
sh "$here/../keychain/with-secret-service.sh" \
    xvfb-run -n "$display" -s "-screen 0 1440x900x24 -fbdir $WENDRIL_ACCEPTANCE_SCREEN -nolisten tcp -noreset" \
    /usr/bin/python3 "$here/journeys.py" -v "Acceptance.test_$journey" || status=$?

# The screen file only matters when the journey failed (the driver copies it).
rm -rf "$WENDRIL_ACCEPTANCE_SCREEN"
exit "$status"
