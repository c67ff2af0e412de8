#!/bin/sh
# Runs a command against a private, unlocked Secret Service:
#   with_test_keyring.sh COMMAND [ARG...]
# It starts a D-Bus session bus of its own (dbus-run-session) and a
# gnome-keyring-daemon on it whose "login" keyring is created and unlocked with
# a throw-away password, in a temporary HOME that is removed afterwards. The
# command's exit status is returned. Nothing of the user's own keyring or bus is
# touched. (An empty password would make the daemon ask through a graphical
# prompter, which fails without a display.)
set -eu

if [ "${QV_TEST_KEYRING_INNER:-}" != 1 ]; then
    root=$(mktemp -d "${TMPDIR:-/tmp}/qv-keyring.XXXXXX")
    trap 'rm -rf "$root"' EXIT INT TERM
    mkdir -p "$root/home/.cache" "$root/home/.local/share" "$root/runtime"
    chmod 700 "$root/runtime"
    status=0
    HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache" \
        XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$root/home/.config}" XDG_RUNTIME_DIR="$root/runtime" \
        QV_TEST_KEYRING_INNER=1 dbus-run-session -- "$0" "$@" || status=$?
    exit $status
fi

# Inside the private session bus.
printf %s "qv-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
stop_keyring() { kill "$keyring" 2>/dev/null || true; wait "$keyring" 2>/dev/null || true; }
trap stop_keyring EXIT INT TERM

# Wait until the Secret Service owns its name on this bus. The bound (120 s)
# is for a daemon that hangs: a loaded machine may take many seconds to start
# it, and a daemon that died ends the wait at once.
deadline=$(($(date +%s) + 120))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    if [ "$(date +%s)" -gt "$deadline" ] || ! kill -0 "$keyring" 2>/dev/null; then
        echo "with_test_keyring: gnome-keyring-daemon did not start" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
"$@" || status=$?
exit $status
