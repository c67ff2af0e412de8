#pragma once

// The local development chain (chain 31337, "Local Anvil", ETH) as a network
// row of the wallet database, for tests and the screenshot tool.

#include "app/wallet/storage/db/wallet_rows.h"

namespace qv::test {

inline qv::wallet::NetworkData localChainNetwork(const QString &rpcUrl)
{
    qv::wallet::NetworkData network;
    network.rpcUrl = rpcUrl;
    network.chainid = QStringLiteral("31337");
    network.chainType = QStringLiteral("evm");
    network.name = QStringLiteral("Local Anvil");
    network.symbol = QStringLiteral("ETH");
    network.decimals = 18;
    network.showStatus = 1;
    return network;
}

} // namespace qv::test
