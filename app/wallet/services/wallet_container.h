#pragma once

// One window engine's wallet core, started once in the fixed order the
// wallet's parts rely on: folders, configuration service (with its key-value
// store and, outside DApp windows, the boxes), event bus, data service (vault,
// database, boxes, current account), then the chain-data service with one
// chain-list synchronisation started without waiting. The window's context
// owns one; its members live until the window closes.
//
// The host binds the partner-token hooks (auth()) and installs the dialogs
// (setDialogs()) before or after start(). Main thread.

#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/kv/wallet_folders.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace qv::wallet {

class KvSecretStore;
struct RiskTipsDeps;
class VaultSecretStore;

class WalletContainer
{
public:
    // The secret stores are borrowed (the window's SecureStorage wrappers);
    // `connectivity` may be null (follow the system).
    WalletContainer(WalletFolders folders, KvSecretStore &kvSecrets, VaultSecretStore &vaultSecrets,
                    Connectivity *connectivity = nullptr);
    ~WalletContainer();
    Q_DISABLE_COPY(WalletContainer)

    // Starts the core once; concurrent callers share the one start, and a
    // later call after success returns at once. `dappContainer`: a web3 DApp
    // window (no boxes, no recovery of an unreadable database file).
    // Fails with "web3 wallet: init ConfigService failed" or
    // "web3 wallet: init DataService failed: ...".
    QCoro::Task<Status> ensureInitialized(bool dappContainer = false);
    bool isStarted() const { return bool(m_chainData); }

    HalventoWalletAuth &auth() { return m_auth; }
    WalletKit &kit() { return m_kit; }
    const WalletFolders &folders() const { return m_folders; }
    void setDialogs(WalletDialogs dialogs) { m_dialogs = dialogs; }
    const WalletDialogs &dialogs() const { return m_dialogs; }

    // What the risk checks use of this core: the configuration, the stored
    // DApp rows and the loading overlay (none of them before the start); the
    // prompts are the caller's.
    RiskTipsDeps riskTipsDeps() const;

    // Null until started.
    ConfigService *config() const { return m_config.get(); }
    DataService *dataService() const { return m_data.get(); }
    ChainDataService *chainDataService() const { return m_chainData.get(); }

private:
    QCoro::Task<Status> start(bool dappContainer);

    WalletFolders m_folders;
    KvSecretStore &m_kvSecrets;
    VaultSecretStore &m_vaultSecrets;
    Connectivity *m_connectivity;
    HalventoWalletAuth m_auth;
    WalletKit m_kit;
    BoxEngine m_boxes;
    WalletDialogs m_dialogs;
    // In start order; each uses the ones above it.
    std::unique_ptr<ConfigService> m_config;
    std::unique_ptr<DataService> m_data;
    std::unique_ptr<ChainDataService> m_chainData;
    bool m_starting = false;
    std::vector<std::function<void()>> m_waiters;
    Status m_lastStart;
};

} // namespace qv::wallet
