#!/bin/sh
# Runs a command on an X display of its own with the openbox window manager
# up; exits 77 (skipped) where Xvfb, openbox or xprop is missing.
for program in Xvfb openbox xprop; do
  command -v "$program" >/dev/null 2>&1 || { echo "$program is missing: skipped"; exit 77; }
done
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
openbox_pid=
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
tries=0
until [ -s "$dir/display" ]; do
  tries=$((tries + 1))
  [ "$tries" -gt 600 ] && { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  sleep 0.05
done
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
openbox >"$dir/openbox.log" 2>&1 &
openbox_pid=$!
# Up once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  [ "$tries" -gt 600 ] && { echo "openbox did not start"; cat "$dir/openbox.log"; exit 1; }
  sleep 0.05
done
"$@"
