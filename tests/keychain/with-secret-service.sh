#!/bin/sh
# Runs a program against a private Secret Service: a gnome-keyring daemon
# on its own D-Bus session, with HOME and the XDG folders in a temporary
# folder, so the user's keyring is never read or written. Needs no display
# and no network; works as root. The daemon is stopped and the folder
# removed at the end, whatever the program's outcome.
#
#   with-secret-service.sh program [arguments...]
set -eu

if [ "${1:-}" = "--inside-session" ]; then
    shift
    # A new login keyring, created and unlocked with a throwaway password
    # read from standard input, becomes the default collection: nothing
    # prompts.
    printf '%s' "$WENDRIL_KEYCHAIN_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null

    # The daemon forks; wait until it owns the Secret Service name, and keep
    # its process id to stop it afterwards.
    daemon=""
    tries=0
    while [ -z "$daemon" ] && [ "$tries" -lt 100 ]; do
        daemon=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
            awk '{ print $2 }') || daemon=""
        [ -n "$daemon" ] || { tries=$((tries + 1)); sleep 0.1; }
    done
    if [ -z "$daemon" ]; then
        echo "with-secret-service.sh: gnome-keyring-daemon did not start" >&2
        exit 1
    fi
    trap 'kill "$daemon" 2>/dev/null || true' EXIT

    status=0
    "$@" || status=$?
    exit "$status"
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-secret-service.sh: $tool is missing: run scripts/setup.sh" >&2
        exit 1
    fi
done

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/wendril-keychain.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"

export HOME="$sandbox/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK \
    XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
# The Secret Service through libsecret, whatever desktop the machine has.
export QTKEYCHAIN_BACKEND=libsecret
export WENDRIL_KEYCHAIN_SANDBOX=1
# The sandbox keyring's throwaway password; the test unlocks it again with it.
export WENDRIL_KEYCHAIN_PASSWORD=wendril-test

status=0
dbus-run-session -- sh "$0" --inside-session "$@" || status=$?
exit "$status"
