#pragma once

#include <QString>

// The commands on the current account of the wallet folder DIR, on its
// network's nodes:
//   fee DIR                        the fee tiers
//   send DIR --to A --value V [--token C] [--yes | --max-fee F]
//                                  prints the fee it will pay; signs only with
//                                  --yes or within --max-fee (coin units);
//                                  reads the wallet password from standard
//                                  input; records the transfer as pending
//   history DIR [--hash H]         the transfers, pending ones settled first
//   network-add DIR --chain ID --rpc URL --name N --symbol S [--browser URL] [--switch]
//   node-set DIR --chain ID --rpc URL
// Output is one JSON object.
int runEvmCommand(int argc, char **argv, const QString &command);
