#!/usr/bin/env bash
# scripts/run-dev (`make run`) beside a development server a person started by
# hand on its state folder, as the README offers: it uses that server instead
# of starting a second one on the same state, and leaves it running when its
# client ends. The client is a stand-in that notes the settings it was given.
#   run_dev_test.sh   (DEVSERVER and RUN_DEV come in the environment)
set -uo pipefail
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
by_hand=""
cleanup() {
    [ -n "$by_hand" ] && kill "$by_hand" 2>/dev/null && wait "$by_hand" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=offscreen
unset QV_CONFIG_FILE QV_WEB_BASE QV_IM_HOST QV_PROFILE
mkdir -p "$HOME" "$work/build/bin"
state="$XDG_STATE_HOME/quorvex-dev/server"

# The build run-dev starts its programs from (BUILD, below the repository).
root=$(cd "$(dirname "$RUN_DEV")/.." && pwd)
ln -s "$DEVSERVER" "$work/build/bin/qv_devserver"
cat > "$work/build/bin/Qv_Vizo" <<SCRIPT
#!/usr/bin/env bash
echo "\$QV_CONFIG_FILE" > "$work/client-config"
SCRIPT
chmod +x "$work/build/bin/Qv_Vizo"

"$DEVSERVER" --data "$state" --no-media > "$work/by-hand.log" 2>&1 &
by_hand=$!
for _ in $(seq 300); do
    grep -q '^ready$' "$work/by-hand.log" && break
    kill -0 "$by_hand" 2>/dev/null || fail "the server started by hand ended: $(cat "$work/by-hand.log")"
    sleep 0.1
done
grep -q '^ready$' "$work/by-hand.log" || fail "the server started by hand did not get ready"

out=$(BUILD=$(realpath --relative-to="$root" "$work/build") "$RUN_DEV" 2>&1); rc=$?
echo "$out"
[ $rc -eq 0 ] || fail "run-dev exited $rc"
grep -q "using the development server already running (pid $by_hand)" <<<"$out" \
    || fail "run-dev did not find the server started by hand"
grep -q "qv_devserver:" <<<"$out" && fail "run-dev started a second server"
[ "$(cat "$work/client-config" 2>/dev/null)" = "$state/client.json" ] || fail "the client was not pointed at the server"
kill -0 "$by_hand" 2>/dev/null || fail "run-dev stopped the server started by hand"
grep -q "port taken" "$work/by-hand.log" && fail "ports moved"
exit 0
