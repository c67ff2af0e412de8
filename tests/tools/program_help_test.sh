#!/usr/bin/env bash
# Every program in a build's bin folder answers --help and -h: its usage on
# standard output, exit status 0, within a few seconds, without a display, and
# without writing a file. Each run starts in an empty folder of its own, with an
# empty home, runtime and temporary folder, and they must all be empty after it.
#   program_help_test.sh BIN_FOLDER
set -uo pipefail
bin=$(cd "${1:?usage: program_help_test.sh BIN_FOLDER}" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS QV_CONFIG_FILE

one() {
    local program=$1 flag=$2
    local name; name=$(basename "$program")
    local run="$work/$name$flag"
    mkdir -p "$run/cwd" "$run/home" "$run/runtime" "$run/tmp"
    chmod 700 "$run/runtime"
    local out rc
    out=$(cd "$run/cwd" && HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" TMPDIR="$run/tmp" \
        XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" \
        XDG_CACHE_HOME="$run/home/.cache" XDG_STATE_HOME="$run/home/.local/state" \
        timeout -k 5 20 "$program" "$flag" 2>"$run.err" </dev/null)
    rc=$?
    local problem=""
    [ $rc -eq 0 ] || problem="exit status $rc"
    grep -qi "usage" <<<"$out" || problem="${problem:+$problem, }no usage on standard output"
    local left; left=$(cd "$run" && find . -mindepth 2 | head -n 5 | tr '\n' ' ')
    [ -z "$left" ] || problem="${problem:+$problem, }left files: $left"
    if [ -n "$problem" ]; then
        echo "FAIL: $name $flag: $problem; standard error: $(head -c 400 "$run.err" | tr '\n' ' ')"
        return 1
    fi
    echo "ok: $name $flag"
}
export -f one
export work

programs=$(find "$bin" -maxdepth 1 -type f -perm -u+x | sort)
[ -n "$programs" ] || { echo "FAIL: no programs in $bin"; exit 1; }
for p in $programs; do
    printf '%s\0%s\0' "$p" --help "$p" -h
done | xargs -0 -n 2 -P 4 bash -c 'one "$0" "$1"' >"$work/results"
cat "$work/results" | sort
! grep -q '^FAIL' "$work/results"
