#!/bin/sh
# Runs a command against a private, unlocked Secret Service:
#   with_test_keyring.sh COMMAND [ARG...]
# It starts a D-Bus session bus of its own and a gnome-keyring-daemon on it
# whose "login" keyring is created and unlocked with a throw-away password.
# Their files (the bus's socket, the keyring, a HOME and a runtime folder for
# the command) are in one temporary folder. The command's exit status is
# returned. The command, the daemon, the bus and the folder go when the command
# ends, and when this script is ended by SIGHUP, SIGINT or SIGTERM (the command
# gets SIGTERM then). Nothing of the user's own keyring or bus is touched. (An
# empty password would make the daemon ask through a graphical prompter, which
# fails without a display.)
set -eu

root=$(mktemp -d "${TMPDIR:-/tmp}/qv-keyring.XXXXXX")
command=""
keyring=""
bus=""
stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$command"
    stop "$keyring"
    stop "$bus"
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$root/home/.cache" "$root/home/.local/share" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache" \
    XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$root/home/.config}" XDG_RUNTIME_DIR="$root/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$root/bus"

# Waits until name $1 has an owner on the bus; $2 is the pid of the daemon
# that takes it, $3 what to call it. The bound (120 s) is for a daemon that
# hangs: a loaded machine may take many seconds to start one, and a daemon that
# died ends the wait at once.
await_name() {
    deadline=$(($(date +%s) + 120))
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; do
        if [ "$(date +%s)" -gt "$deadline" ] || ! kill -0 "$2" 2>/dev/null; then
            echo "with_test_keyring: $3 did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# The bus listens in the folder (not in /tmp, where the session bus's
# configuration has it).
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" &
bus=$!
await_name org.freedesktop.DBus "$bus" "the D-Bus session bus"
printf %s "qv-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
await_name org.freedesktop.secrets "$keyring" "gnome-keyring-daemon"

# The command runs in the background, with this script's standard input (when
# it has one), so that a signal to the script is handled at once rather than
# when the command ends.
if [ -e /dev/fd/0 ]; then exec 3<&0; else exec 3</dev/null; fi
"$@" <&3 3<&- &
command=$!
status=0
wait "$command" || status=$?
command=""
exit "$status"
