#!/bin/sh
# Runs a command on an X display of its own (with-xvfb.sh) with the openbox
# window manager up; exits 77 (skipped) where Xvfb, openbox or xprop is
# missing.
set -eu
for program in Xvfb openbox xprop; do
  command -v "$program" >/dev/null 2>&1 || { echo "$program is missing: skipped"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WENDRIL_OPENBOX_DISPLAY_UP:-}" ]; then
  WENDRIL_OPENBOX_DISPLAY_UP=1 exec sh "$here/with-xvfb.sh" -screen 0 1600x1000x24 -- sh "$0" "$@"
fi
unset WENDRIL_OPENBOX_DISPLAY_UP

dir=$(mktemp -d)
openbox_pid=
cleanup() {
  set +e
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
openbox_pid=$!
# Up once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  [ "$tries" -gt 600 ] && { echo "openbox did not start"; cat "$dir/openbox.log"; exit 1; }
  sleep 0.05
done
status=0
"$@" || status=$?
exit "$status"
