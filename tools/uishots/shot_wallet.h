#pragma once

// The wallet of the wallet shots: secret stores in memory and a wallet host
// on fixture folders, offline.

#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/services/config/connectivity.h"
#include "tests/wallet/memory_secret_stores.h"

#include <QObject>

#include <memory>

namespace shots {

using MemoryKv = qv::test::MemoryKvSecretStore;
using MemoryVault = qv::test::MemoryVaultSecretStore;

// A started wallet on fixture folders, offline, kept for the shot's life.
struct ShotWallet : QObject
{
    MemoryKv kv;
    MemoryVault vault;
    std::unique_ptr<qv::wallet::Connectivity> offline = qv::wallet::Connectivity::manual(QStringLiteral("none"));
    std::unique_ptr<qv::wallet::WalletHost> host;
};

} // namespace shots
