#!/bin/sh
# Runs the app tests a filter names on a virtual X server of their own, with
# a window manager (openbox) and a compositing manager that draws shadows
# (xcompmgr -c), as many desktops have them. The tests wait for both to
# start. Exits 77 (skipped) where one of them (or xprop) is missing.
#
#   run-under-compositor.sh <wendril-app-tests> <gtest filter>
set -eu

tests=$1
filter=$2

for tool in Xvfb openbox xcompmgr xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing: skipped (scripts/setup.sh installs it)"
        exit 77
    fi
done

# A display of its own first (with-xvfb.sh), then this script again on it.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WENDRIL_COMPOSITOR_DISPLAY_UP:-}" ]; then
    WENDRIL_COMPOSITOR_DISPLAY_UP=1 exec sh "$here/../support/with-xvfb.sh" -screen 0 1440x900x24 -- sh "$0" "$@"
fi
unset WENDRIL_COMPOSITOR_DISPLAY_UP

work=$(mktemp -d)
pids=""
finish() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT INT TERM

# Their settings and caches stay in the run's folder.
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids="$pids $!"
# A window shown while openbox is still starting may never be framed: the
# tests start once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "openbox did not start"
        cat "$work/openbox.log"
        exit 1
    fi
    sleep 0.05
done
xcompmgr -c >"$work/xcompmgr.log" 2>&1 &
pids="$pids $!"

status=0
WENDRIL_UNDER_COMPOSITOR=1 QT_QPA_PLATFORM=xcb "$tests" --gtest_filter="$filter" || status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/openbox.log" "$work/xcompmgr.log" >&2
fi
exit "$status"
