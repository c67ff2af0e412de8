#!/usr/bin/env bash
# The development server started by hand on a state folder with the local EVM
# node, as the README's second way has it, and the scripts that read that
# folder:
# - it writes its log (server.log) itself, however it was started; a second
#   server refused on the folder leaves that log alone, and `make run`'s
#   server writes it once;
# - scripts/deploy-dev-token finds the node in ports.json, and says in one
#   line when the node does not answer or the folder never had one;
# - its node killed under it comes back on the same port and state, said in
#   the log; a node that cannot come back stops the server, said;
# - the server killed with SIGKILL takes its node with it, and the next start
#   runs one node on the same port and state, with what was deployed before;
# - a node port taken meanwhile is said with what a running wallet does, and
#   doing what the line says puts the node back on its old port;
# - a fresh start drops the chain and keeps every port.
#   devserver_by_hand_test.sh   (DEVSERVER, ANVIL, DEPLOY_DEV_TOKEN, RUN_DEV, PORTS_HOLDER in the environment)
# Exits 77 (skipped) without anvil.
set -uo pipefail
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$ANVIL" ] || { echo "anvil is not installed (scripts/setup unpacks it into third_party/anvil): skipped"; exit 77; }
work=$(mktemp -d)
servers=()
cleanup() {
    for p in "${servers[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=offscreen
unset QV_CONFIG_FILE QV_WEB_BASE QV_IM_HOST QV_PROFILE
mkdir -p "$HOME" "$work/bin"
state="$XDG_STATE_HOME/quorvex-dev/server"
log="$state/server.log"
# The node binary through a link of the test's own, so that it can be taken away.
ln -s "$ANVIL" "$work/bin/anvil"

# Starts a server by hand on $state (its terminal output in $1, its further
# options after it); waits for "ready".
start_by_hand() {
    : > "$1"
    "$DEVSERVER" --data "$state" --no-media --anvil "$work/bin/anvil" "${@:2}" > "$1" 2>&1 &
    server=$!
    servers+=("$server")
    for _ in $(seq 600); do
        grep -q '^ready$' "$1" && return 0
        kill -0 "$server" 2>/dev/null || fail "the server ended: $(cat "$1")"
        sleep 0.1
    done
    fail "the server did not get ready: $(cat "$1")"
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
# Whether process $1 runs (one ended and not yet reaped does not).
runs() { [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^[ZX]'; }
node_port() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["node"])' "$state/ports.json"; }
# deploy-dev-token as the README gives it (no --node): the contract address, or fails.
deploy() {
    out=$(python3 "$DEPLOY_DEV_TOKEN" 2>&1) || fail "deploy-dev-token: $out"
    echo "$out" | tail -n 1
}
# The one line deploy-dev-token says when it cannot deploy ($1: what it must name).
deploy_refused() {
    out=$(python3 "$DEPLOY_DEV_TOKEN" 2>&1) && fail "deploy-dev-token succeeded: $out"
    echo "$out"
    [ "$(echo "$out" | wc -l)" = 1 ] || fail "more than one line: $out"
    grep -q Traceback <<<"$out" && fail "a traceback: $out"
    grep -q "$1" <<<"$out" || fail "does not say '$1': $out"
}
rpc() {
    python3 -c 'import json,sys,urllib.request
body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": sys.argv[2], "params": json.loads(sys.argv[3])}).encode()
request = urllib.request.Request("http://127.0.0.1:" + sys.argv[1], body, {"Content-Type": "application/json"})
print(urllib.request.urlopen(request, timeout=5).read().decode())' "$@"
}

# --- a folder no server ever ran on: nothing to deploy to, said in one line.
deploy_refused "no development server has run on $state"

# The server's ports, as the other tests give theirs (tests/testutil/devserver_ports.h):
# outside the kernel's ephemeral range, so that a start below finds them free on a busy machine.
mkdir -p "$state"
"$PORTS_HOLDER" DevserverPortsHolder "$state" > "$work/ports.out" 2>&1 &
servers+=("$!")
for _ in $(seq 300); do
    grep -q '^ready$' "$work/ports.out" && break
    sleep 0.1
done
grep -q '^ready$' "$work/ports.out" || fail "no ports for the server: $(cat "$work/ports.out")"

# --- started by hand: its log is written; the token goes to its node.
start_by_hand "$work/first.out"
first=$server
[ -f "$log" ] || fail "no server.log"
grep -q '^ready$' "$log" || fail "server.log has not the server's lines: $(cat "$log")"
grep -q "local EVM node http://127.0.0.1:$(node_port)" "$log" || fail "server.log has no node line: $(cat "$log")"
[ "$(stat -c %a "$log")" = 600 ] || fail "server.log is mode $(stat -c %a "$log")"
contract=$(deploy)
echo "$contract" | grep -Eq '^0x[0-9a-fA-F]{40}$' || fail "no contract: $contract"

# A second server on the folder is refused and leaves the first one's log alone.
"$DEVSERVER" --data "$state" --no-media > "$work/second.out" 2>&1 && fail "a second server started"
grep -q "in use by another qv_devserver (pid $first)" "$work/second.out" || fail "second: $(cat "$work/second.out")"
grep -q '^ready$' "$log" || fail "the refused server emptied the log"

# --- the node killed under the server comes back on its port and state.
port=$(node_port)
# The node writes its state every few seconds: the deployment is in it first.
deployed_at=$(date +%s)
for _ in $(seq 300); do
    [ "$(stat -c %Y "$state/anvil-state.json" 2>/dev/null || echo 0)" -gt "$deployed_at" ] && break
    sleep 0.1
done
node=$(pgrep -P "$first" -x anvil) || fail "no node under the server"
kill -9 "$node"
for _ in $(seq 300); do
    grep -q "started it again on the same port and state" "$log" && break
    sleep 0.1
done
grep -q "the local EVM node http://127.0.0.1:$port was killed or crashed; started it again on the same port and state" "$log" \
    || fail "no restart in the log: $(cat "$log")"
[ "$(node_port)" = "$port" ] || fail "the node moved from $port to $(node_port)"
code=$(rpc "$port" eth_getCode "[\"$contract\",\"latest\"]")
grep -q '"result": *"0x[0-9a-f]\{100,\}"' <<<"$code" || fail "the token is gone after the restart: $code"
deploy > /dev/null

# --- the server killed (SIGKILL: a crash, the out-of-memory killer): its node
# ends with it, writing its state; the next start runs one node on the same
# port and state (not taken for another program's), the state file is whole,
# and the tokens deployed before, the last one just before the kill, are there.
latest=$(deploy)
node=$(pgrep -P "$first" -x anvil) || fail "no node under the server"
kill -9 "$first"
wait "$first" 2>/dev/null
for _ in $(seq 100); do runs "$node" || break; sleep 0.1; done
runs "$node" && fail "the node outlived its killed server"
start_by_hand "$work/after-kill.out"
first=$server
nodes=$(pgrep -f -- "--dump-state $state/anvil-state.json" | tr '\n' ' ')
[ "$nodes" = "$(pgrep -P "$first" -x anvil) " ] || fail "not one node on the state, under the server: $nodes"
grep -q "port taken, moved" "$log" && fail "the node moved: $(cat "$log")"
[ "$(node_port)" = "$port" ] || fail "the node moved from $port to $(node_port)"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$state/anvil-state.json" || fail "the state is not whole JSON"
for c in "$contract" "$latest"; do
    code=$(rpc "$port" eth_getCode "[\"$c\",\"latest\"]")
    grep -q '"result": *"0x[0-9a-f]\{100,\}"' <<<"$code" || fail "the token $c is gone after the kill: $code"
done

# --- the server stopped: its node does not answer, said in one line.
stop "$first"
deploy_refused "the node at http://127.0.0.1:$port does not answer"

# --- the node's port taken while the server was down: the line says the
# wallet of a running client does not follow.
python3 -c 'import os,socket,sys,time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen()
open(sys.argv[2], "w").close()
time.sleep(120)' "$port" "$work/squatting" &
squatter=$!
servers+=("$squatter")
for _ in $(seq 300); do
    [ -f "$work/squatting" ] && break
    kill -0 "$squatter" 2>/dev/null || fail "could not take port $port"
    sleep 0.1
done
start_by_hand "$work/third.out"
third=$server
grep -q "qv_devserver: port taken, moved: node $port -> $(node_port) (wallet networks keep the old node address: set the new one in \"Node Management\" (\"节点管理\", the wallet dashboard's node chip) or with walletcli node-set, or stop the server, free the old port, set \"node\" in ports.json back to it and start the server again)" "$log" \
    || fail "no line for the moved node: $(cat "$log")"

# --- doing what the line says puts the node back on its old port (freeing the
# port alone does not: ports.json remembers the new one).
stop "$third"
stop "$squatter"
python3 -c 'import json,sys
ports = json.load(open(sys.argv[1])); ports["node"] = int(sys.argv[2]); json.dump(ports, open(sys.argv[1], "w"))' \
    "$state/ports.json" "$port"
start_by_hand "$work/fourth.out"
fourth=$server
grep -q "port taken, moved" "$log" && fail "moved again: $(cat "$log")"
[ "$(node_port)" = "$port" ] || fail "the node is on $(node_port), not back on $port"
chain=$(rpc "$port" eth_chainId '[]')
grep -q '"result": *"0x7a69"' <<<"$chain" || fail "no node back on $port: $chain"

# --- a fresh start as the README gives it (the server stopped through its
# lock, started again with --fresh): the chain and the accounts go, every port
# stays, so running clients and the wallet's networks find it.
ports_before=$(cat "$state/ports.json")
kill "$(cat "$state/server.lock")"
wait "$fourth" 2>/dev/null
start_by_hand "$work/fresh.out" --fresh
fourth=$server
grep -q "^qv_devserver: fresh start: .* are gone; its ports stay$" "$log" || fail "the fresh start is not said: $(cat "$log")"
grep -q "port taken, moved" "$log" && fail "a port moved: $(cat "$log")"
[ "$(cat "$state/ports.json")" = "$ports_before" ] || fail "the ports changed: $ports_before -> $(cat "$state/ports.json")"
for c in "$contract" "$latest"; do
    code=$(rpc "$port" eth_getCode "[\"$c\",\"latest\"]")
    grep -q '"result": *"0x"' <<<"$code" || fail "the token $c is still there after the fresh start: $code"
done
balance=$(rpc "$port" eth_getBalance '["0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266","latest"]')
grep -q '"result": *"0x21e19e0c9bab2400000"' <<<"$balance" || fail "the development account is not funded anew: $balance"

# --- a node that cannot come back (its binary is gone) stops the server, said.
rm "$work/bin/anvil"
node=$(pgrep -P "$fourth" -x anvil) || fail "no node under the server"
kill -9 "$node"
for _ in $(seq 300); do kill -0 "$fourth" 2>/dev/null || break; sleep 0.1; done
kill -0 "$fourth" 2>/dev/null && fail "the server runs on without its node"
wait "$fourth"; rc=$?
[ $rc -ne 0 ] || fail "the server exited 0 without its node"
grep -q "could not be started again on its port: .*; stopping (the next start runs a new node)" "$log" \
    || fail "the end is not said: $(cat "$log")"
ln -s "$ANVIL" "$work/bin/anvil"

# --- `make run`'s server writes the log once (run-dev reads its "ready" there).
root=$(cd "$(dirname "$RUN_DEV")/.." && pwd)
mkdir -p "$work/build/bin"
ln -s "$DEVSERVER" "$work/build/bin/qv_devserver"
printf '#!/bin/sh\nexit 0\n' > "$work/build/bin/Qv_Vizo"
chmod +x "$work/build/bin/Qv_Vizo"
out=$(BUILD=$(realpath --relative-to="$root" "$work/build") "$RUN_DEV" 2>&1) || fail "run-dev: $out"
[ "$(grep -c '^ready$' "$log")" = 1 ] || fail "make run's server.log: $(cat "$log")"
grep -q '^ready$' <<<"$out" || fail "make run did not show the server's lines: $out"
exit 0
