#!/usr/bin/env python3
"""The development token of scripts/deploy-dev-token on a real local node
(anvil): ERC-20 transfer, approve, allowance and transferFrom as wallets and
DApp pages use them, and the calls the token refuses.

  dev_token_test.py ANVIL DEPLOY_DEV_TOKEN PORTS_HOLDER
PORTS_HOLDER is the executable of tst_devserver_ports, which gives the node
its port. Skipped (exit 77) when scripts/setup has not unpacked anvil.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request
from importlib.machinery import SourceFileLoader

anvil, script, ports_holder = sys.argv[1], sys.argv[2], sys.argv[3]
if not os.access(anvil, os.X_OK):
    print("anvil is not installed (scripts/setup unpacks it into third_party/anvil): skipped")
    sys.exit(77)

# anvil's funded accounts of "test test ... junk" (it signs for them).
OWNER = "0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266"
SPENDER = "0x70997970c51812dc3a010c7d01b50e0d17dc79c8"
RECEIVER = "0x3c44cdddb6a900fa2b585dd299e03d12fa4293bc"
MAX = 2**256 - 1
UNIT = 10**18


def held_port(folder):
    """A port for the node outside the kernel's ephemeral range, where no other
    program's outgoing connection or "any free port" takes it before the node
    listens: the "node" port of a block that a DevserverPortsHolder
    (tests/testutil/port_block.h) holds as long as it runs. The holder and the
    port."""
    holder = subprocess.Popen([ports_holder, "DevserverPortsHolder", folder], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    said = holder.stdout.readline().strip()
    assert said == "ready", f"no ports from {ports_holder}: {said}"
    with open(os.path.join(folder, "ports.json")) as ports:
        return holder, json.load(ports)["node"]


def rpc(method, params):
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": method, "params": params}).encode()
    request = urllib.request.Request(node, body, {"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.load(reply)


def word(value):
    return format(value, "064x")


def addr(address):
    return address.lower().removeprefix("0x").rjust(64, "0")


def keccak(text):
    return rpc("web3_sha3", ["0x" + text.encode().hex()])["result"]


def selector(signature):
    return keccak(signature)[:10]


def call(sender, data, value=0):
    """eth_call: the returned word as an integer, or None when the call reverted."""
    answer = rpc("eth_call", [{"from": sender, "to": token, "data": data, "value": hex(value)}, "latest"])
    if "error" in answer:
        return None
    return int(answer["result"], 16) if answer["result"] != "0x" else 0


def send(sender, data):
    answer = rpc("eth_sendTransaction", [{"from": sender, "to": token, "data": data, "gas": hex(200_000)}])
    assert "result" in answer, answer
    for _ in range(100):
        receipt = rpc("eth_getTransactionReceipt", [answer["result"]])["result"]
        if receipt:
            assert receipt["status"] == "0x1", receipt
            return receipt
        time.sleep(0.05)
    raise AssertionError("no receipt")


def balance(account):
    return call(OWNER, selector("balanceOf(address)") + addr(account))


def allowance(owner, spender):
    return call(OWNER, selector("allowance(address,address)") + addr(owner) + addr(spender))


def approve(owner, spender, amount):
    return send(owner, selector("approve(address,uint256)") + addr(spender) + word(amount))


def transfer_from(spender, source, target, amount, how=call):
    return how(spender, selector("transferFrom(address,address,uint256)") + addr(source) + addr(target) + word(amount))


failures = []


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")
        print(f"FAIL {name}: got {got!r}, want {want!r}")


ports_folder = tempfile.TemporaryDirectory()
holder, port = held_port(ports_folder.name)
node = f"http://127.0.0.1:{port}"
process = subprocess.Popen([anvil, "--host", "127.0.0.1", "--port", str(port), "--chain-id", "31337", "--silent"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(300):
        try:
            rpc("eth_chainId", [])
            break
        except OSError:
            time.sleep(0.05)
    deployed = subprocess.run([sys.executable, script, "--node", node, "--supply", "1000"], capture_output=True, text=True,
                              timeout=60)
    assert deployed.returncode == 0, deployed.stderr
    token = deployed.stdout.strip().splitlines()[-1]
    m = SourceFileLoader("deploy_dev_token", script).load_module()
    check("Approval topic", "0x" + m.APPROVAL_TOPIC, keccak("Approval(address,address,uint256)"))
    check("Transfer topic", "0x" + m.TRANSFER_TOPIC, keccak("Transfer(address,address,uint256)"))
    check("totalSupply", call(OWNER, selector("totalSupply()")), 1000 * UNIT)
    check("balance of the deployer", balance(OWNER), 1000 * UNIT)
    check("balance of the zero address", balance("0x" + "0" * 40), 0)

    # approve sets the allowance (and a second approve replaces it), with its event.
    check("no allowance at first", allowance(OWNER, SPENDER), 0)
    check("transferFrom without an allowance", transfer_from(SPENDER, OWNER, RECEIVER, 1), None)
    receipt = approve(OWNER, SPENDER, 50 * UNIT)
    event = receipt["logs"][0]
    check("Approval event", (event["topics"], event["data"]),
          ([keccak("Approval(address,address,uint256)"), "0x" + addr(OWNER), "0x" + addr(SPENDER)], "0x" + word(50 * UNIT)))
    check("approve answers true", call(OWNER, selector("approve(address,uint256)") + addr(SPENDER) + word(50 * UNIT)), 1)
    approve(OWNER, SPENDER, 7 * UNIT)
    check("allowance after approve", allowance(OWNER, SPENDER), 7 * UNIT)
    check("allowance of another spender", allowance(OWNER, RECEIVER), 0)

    # transferFrom moves within the allowance and uses it up; beyond it is refused.
    check("transferFrom above the allowance", transfer_from(SPENDER, OWNER, RECEIVER, 7 * UNIT + 1), None)
    check("transferFrom answers true", transfer_from(SPENDER, OWNER, RECEIVER, 3 * UNIT), 1)
    receipt = transfer_from(SPENDER, OWNER, RECEIVER, 3 * UNIT, send)
    event = receipt["logs"][0]
    check("Transfer event", (event["topics"], event["data"]),
          ([keccak("Transfer(address,address,uint256)"), "0x" + addr(OWNER), "0x" + addr(RECEIVER)], "0x" + word(3 * UNIT)))
    check("allowance after transferFrom", allowance(OWNER, SPENDER), 4 * UNIT)
    check("owner's balance after transferFrom", balance(OWNER), 997 * UNIT)
    check("receiver's balance after transferFrom", balance(RECEIVER), 3 * UNIT)
    check("spender's balance after transferFrom", balance(SPENDER), 0)
    check("transferFrom of more than is left", transfer_from(SPENDER, OWNER, RECEIVER, 4 * UNIT + 1), None)

    # An unlimited allowance is never used up; the owner's balance still bounds it.
    approve(RECEIVER, SPENDER, MAX)
    transfer_from(SPENDER, RECEIVER, OWNER, UNIT, send)
    check("unlimited allowance stays", allowance(RECEIVER, SPENDER), MAX)
    check("transferFrom above the balance", transfer_from(SPENDER, RECEIVER, OWNER, 2 * UNIT + 1), None)
    check("balances after the unlimited transferFrom", (balance(RECEIVER), balance(OWNER)), (2 * UNIT, 998 * UNIT))
    # To oneself: the balance stays.
    transfer_from(SPENDER, RECEIVER, RECEIVER, UNIT, send)
    check("transferFrom to oneself", balance(RECEIVER), 2 * UNIT)

    # Refused: to the zero address, ether, short arguments, an address with high bits, an unknown function.
    transfer = selector("transfer(address,uint256)")
    check("transfer to the zero address", call(OWNER, transfer + addr("0x0") + word(1)), None)
    check("transfer with ether", call(OWNER, transfer + addr(RECEIVER) + word(1), value=1), None)
    check("transfer with a short amount", call(OWNER, transfer + addr(RECEIVER)), None)
    check("transfer to an address with high bits", call(OWNER, transfer + "01" + addr(RECEIVER)[2:] + word(1)), None)
    check("an unknown function", call(OWNER, "0x12345678"), None)
    check("transfer answers true", call(OWNER, transfer + addr(RECEIVER) + word(1)), 1)
    check("supply unchanged", call(OWNER, selector("totalSupply()")), 1000 * UNIT)
finally:
    process.terminate()
    process.wait(10)
    holder.terminate()
    holder.wait(10)
    ports_folder.cleanup()

print("the development token: " + ("; ".join(failures) if failures else "every check held"))
sys.exit(1 if failures else 0)
