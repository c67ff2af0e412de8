#!/usr/bin/env bash
# The command-line tools as the README has people run them, one case per run:
#   tool_commands_test.sh CASE   (the programs' paths come in the environment)
set -uo pipefail
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$1" in
meeting-cli-unreachable)
    # A service that does not answer is a failure, said as one.
    for base in http://127.0.0.1:1 http://127.0.0.1:1/api; do
        out=$("$MEETING_CLI" list --base "$base" 2>&1); rc=$?
        echo "$out"
        [ $rc -ne 0 ] || fail "meeting_cli list --base $base exited 0"
        grep -q "cannot reach the meeting service" <<<"$out" || fail "no message for $base"
        grep -q "0 meeting(s)" <<<"$out" && fail "an unreachable service listed as empty"
    done
    ;;
meeting-cli-words)
    # A meeting in progress is listed in the tool's own words (English), not in
    # the client's other language.
    python3 - "$work/port" <<'PY' &
import http.server, json, os, sys
class Meetings(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = json.dumps({"success": True, "data": [{"meeting_id": "m1", "title": "Weekly", "start_time": 0}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Meetings)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(server.server_port))
os.rename(sys.argv[1] + ".part", sys.argv[1])
server.serve_forever()
PY
    server=$!
    trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
    until [ -s "$work/port" ]; do
        kill -0 $server 2>/dev/null || fail "the fake meeting service did not start"
        sleep 0.1
    done
    out=$("$MEETING_CLI" list --base "http://127.0.0.1:$(cat "$work/port")" --user u1 2>&1) || fail "list: $out"
    echo "$out"
    grep -q "m1  Weekly.*In progress" <<<"$out" || fail "no English schedule for the meeting"
    grep -q "进行中" <<<"$out" && fail "Chinese in the tool's output"
    ;;
deploy-dev-token-amounts)
    # Whole-token amounts are exact decimal text, never "1e+06".
    python3 - "$DEPLOY_DEV_TOKEN" <<'PY' || fail "amount text"
import sys
from importlib.machinery import SourceFileLoader
m = SourceFileLoader("deploy_dev_token", sys.argv[1]).load_module()
cases = {(10**24, 18): "1000000", (5 * 10**17, 18): "0.5", (123, 0): "123", (1, 18): "0.000000000000000001",
         (1000 * 10**6 + 25, 6): "1000.000025"}
for (amount, decimals), want in cases.items():
    got = m.whole_units(amount, decimals)
    assert got == want, (amount, decimals, got, want)
PY
    ;;
deploy-dev-token-bad-inputs)
    # Each bad input is said in one line that names it, before any node is
    # asked (a node on the state folder's port would be asked otherwise).
    export XDG_STATE_HOME="$work/state"
    to=0x70997970C51812dc3A010C7d01b50e0d17dc79C8
    while IFS='|' read -r words want; do
        eval "set -- $words"
        out=$(python3 "$DEPLOY_DEV_TOKEN" "$@" 2>&1) && fail "accepted: $words"
        echo "$out"
        [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line for $words: $out"
        grep -qF -- "$want" <<<"$out" || fail "does not say '$want' for $words: $out"
    done <<EOF
--node 'not a url'|--node 'not a url' is not a node's http:// or https:// address
--node ftp://127.0.0.1:8545|is not a node's http://
--node http://|is not a node's http://
--node http://127.0.0.1:99999|is not a URL (Port out of range
--node 'http://[::1'|is not a URL
--decimals x|argument --decimals: invalid int value
--decimals 78|--decimals must be 0..77
--bogus|unrecognized arguments: --bogus
--symbol ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456|--symbol holds at most 32 bytes
--supply -1|--supply must not be negative
--supply $((2**62)) --decimals 77|does not fit in 256 bits
--to $to --amount -1|--amount must not be negative
--to $to --amount 1000001|--amount 1000001 is more than the supply (1000000)
--to 0x1234|--to is not an address
--state $work/none|no development server has run on $work/none
EOF
    ;;
dev-keyring-lasts)
    # Without a Secret Service on the bus, what one run stores the next finds.
    unset DBUS_SESSION_BUS_ADDRESS
    export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$HOME/.cache" "$HOME/.local/share" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    out=$(printf 'a wallet password\n' | "$DEV_KEYRING" "$WALLETCLI" create --chain 56 --password-stdin "$work/wallet" 2>&1) \
        || fail "create: $out"
    address=$(echo "$out" | sed -n 's/.*"address":"\(0x[0-9a-fA-F]*\)".*/\1/p')
    [ -n "$address" ] || fail "no address in: $out"
    out=$("$DEV_KEYRING" "$WALLETCLI" list "$work/wallet" 2>&1) || fail "list in a later run: $out"
    grep -q "$address" <<<"$out" || fail "the later run did not list $address: $out"
    ;;
help-exits-zero)
    # --help prints the usage on standard output and exits 0, without a display
    # and without starting anything.
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    for tool in "$QV_VIZO" "$LAV_FAKE_SERVER" "$LAV_PROBE" "$LAV_CALL_DEMO" "$AMRTOOL" "$WALLETCLI" "$IMCLI" \
        "$MEETING_CLI" "$QV_DEVSERVER"; do
        out=$(timeout 20 "$tool" --help 2>"$work/err"); rc=$?
        [ $rc -eq 0 ] || fail "$(basename "$tool") --help exited $rc: $(cat "$work/err")"
        grep -qi "usage" <<<"$out" || fail "$(basename "$tool") --help printed no usage: $out"
    done
    ;;
client-without-display)
    # Without a display the client says so in one line and ends, instead of
    # aborting where Qt finds no platform.
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    out=$(cd "$work" && HOME="$work/home" timeout 20 "$QV_VIZO" 2>&1); rc=$?
    echo "$out"
    [ $rc -eq 1 ] || fail "Qv_Vizo without a display exited $rc"
    [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
    grep -q "no display" <<<"$out" || fail "the line does not say there is no display: $out"
    ;;
client-dead-display)
    # A display that no X server answers is said in one line, as no display
    # is, instead of aborting in Qt's platform plugin.
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE
    n=4711
    while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    for display in ":$n" ":$n.0" "127.0.0.1:$n"; do
        out=$(cd "$work" && DISPLAY="$display" HOME="$work/home" timeout 20 "$QV_VIZO" 2>&1); rc=$?
        echo "$out"
        [ $rc -eq 1 ] || fail "Qv_Vizo on $display exited $rc"
        [ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
        grep -qF "cannot open the display $display" <<<"$out" || fail "the line does not name $display: $out"
    done
    ;;
make-configures-when-needed)
    # `make build` configures a build folder once, and again only when its
    # choices change; a cmake on PATH that only notes its calls stands in.
    mkdir -p "$work/bin"
    cat > "$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
if [ "$1" = "-S" ]; then
    echo configure >> "$CMAKE_CALLS"
    mkdir -p "$4"; touch "$4/build.ninja" "$4/CMakeCache.txt"
else
    echo build >> "$CMAKE_CALLS"
fi
SH
    chmod +x "$work/bin/cmake"
    touch "$work/setup-done"
    export CMAKE_CALLS="$work/calls" PATH="$work/bin:$PATH"
    configures() { grep -c configure "$CMAKE_CALLS"; }
    mk() { make -s -C "$PROJECT_ROOT" build BUILD="$work/b" SETUP_STAMP="$work/setup-done" JOBS=1 "$@" >/dev/null \
        || fail "make build $*"; }
    mk; [ "$(configures)" = 1 ] || fail "a new build folder was not configured"
    mk; mk; [ "$(configures)" = 1 ] || fail "an unchanged build folder was configured again"
    [ "$(grep -c build "$CMAKE_CALLS")" = 3 ] || fail "not every make build built"
    mk OPTIMIZE=2; [ "$(configures)" = 2 ] || fail "another optimisation level did not configure"
    mk OPTIMIZE=2; [ "$(configures)" = 2 ] || fail "the same optimisation level configured again"
    rm "$work/b/build.ninja"
    mk OPTIMIZE=2; [ "$(configures)" = 3 ] || fail "a build folder without build.ninja was not configured"
    ;;
run-dev-root-first)
    # As root, the note on the web engine's sandbox is the script's first line,
    # before the server's. Fake programs stand in for the server and the client.
    [ "$(id -u)" -eq 0 ] || { echo "not root: nothing to check"; exit 0; }
    mkdir -p "$work/build/bin" "$work/home"
    # (The server writes its own log, --data DIR/server.log, where run-dev reads its "ready".)
    printf '#!/bin/sh\necho "qv_devserver: listening"\necho ready | tee "$2/server.log"\nexec sleep 60\n' \
        > "$work/build/bin/qv_devserver"
    printf '#!/bin/sh\nexit 0\n' > "$work/build/bin/Qv_Vizo"
    chmod +x "$work/build/bin/qv_devserver" "$work/build/bin/Qv_Vizo"
    mkdir -p "$work/root/scripts"
    cp "$PROJECT_ROOT/scripts/run-dev" "$work/root/scripts/"
    ln -s "$work/build" "$work/root/build"
    unset QTWEBENGINE_DISABLE_SANDBOX QV_CONFIG_FILE QV_WEB_BASE QV_IM_HOST QV_PROFILE
    out=$(HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        QT_QPA_PLATFORM=offscreen timeout 60 bash "$work/root/scripts/run-dev" 2>&1) || fail "run-dev: $out"
    echo "$out"
    grep -q "qv_devserver: listening" <<<"$out" || fail "the server block did not run"
    grep -q "running as root" <<<"$(head -n 1 <<<"$out")" || fail "the first line is not the note on running as root"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
echo "ok: $1"
