#pragma once

#include <QString>

// walletcli create / import / list / balance: the wallet manager and data
// service over the wallet folder DIR (application support and documents
// alike), the database keyed through the desktop's secret store.
int runWalletCommand(int argc, char **argv);
