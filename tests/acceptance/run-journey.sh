#!/bin/sh
# Runs one acceptance journey in a world of its own: a private home, XDG
# folders, D-Bus session and keyring (with-secret-service.sh), inside which a
# virtual X server of its own (support/with-xvfb.sh) whose screen is kept in
# a file, so a failing journey leaves it behind. The driver is Debian's Python
# with pyatspi.
#
#   run-journey.sh <journey> <output folder>
#
# Needs WENDRIL_BINARY, WENDRIL_MCP_BINARY, WENDRIL_FAKE_BACKEND and
# WENDRIL_FAKE_MODEL.
set -eu

journey=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v Xvfb >/dev/null 2>&1; then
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
    sh "$here/../support/with-xvfb.sh" -screen 0 1440x900x24 -fbdir "$WENDRIL_ACCEPTANCE_SCREEN" -noreset -- \
    /usr/bin/python3 "$here/journeys.py" -v "Acceptance.test_$journey" || status=$?

# The screen file only matters when the journey failed (the driver copies it).
rm -rf "$WENDRIL_ACCEPTANCE_SCREEN"
exit "$status"
