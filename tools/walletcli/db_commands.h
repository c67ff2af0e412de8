#pragma once

#include <QString>

// walletcli db-init DIR / db-dump DIR: the wallet database and vault of the
// wallet folder DIR (application support and documents alike), keyed through
// the desktop's secret store. Output is one JSON object; nothing prints a key.
int runDbCommand(int argc, char **argv, const QString &command, const QString &dir);
