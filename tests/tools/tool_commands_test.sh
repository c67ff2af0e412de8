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
        echo "$out" | grep -q "cannot reach the meeting service" || fail "no message for $base"
        echo "$out" | grep -q "0 meeting(s)" && fail "an unreachable service listed as empty"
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
    echo "$out" | grep -q "m1  Weekly.*In progress" || fail "no English schedule for the meeting"
    echo "$out" | grep -q "进行中" && fail "Chinese in the tool's output"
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
    echo "$out" | grep -q "$address" || fail "the later run did not list $address: $out"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
echo "ok: $1"
