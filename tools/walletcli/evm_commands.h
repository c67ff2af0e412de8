#pragma once

#include <QString>

// walletcli send DIR --to ADDR --value V [--token ADDR] and walletcli fee DIR:
// the current account of the wallet folder DIR on its network's nodes. send
// reads the wallet password from standard input (one line; without echo on a
// terminal), signs with the account's key from the vault, submits with the
// standard fee tier and waits for the receipt. Output is one JSON object.
int runEvmCommand(int argc, char **argv, const QString &command);
