#pragma once

// The one start of the wallet in a window (the Assets tab or a web3 DApp
// window): the secret stores, the partner-token hooks of the chain-data
// client, the sign-in gate's stored tokens, then the wallet core (folders,
// configuration, event bus, data service, current account, chain-data service
// with one chain-list synchronisation started in the background).
//
// Callers during a start share it; a failed start is started again by the
// next call, and what an earlier attempt already put in place is kept. Once
// ready, calls return at once. Main thread.

#include "app/wallet/storage/keys/wallet_result.h"
#include "app/wallet/storage/kv/wallet_folders.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class AuthProviderGate;
class SecureStorage;

namespace qv::wallet {

class Connectivity;
class KvSecretStore;
class VaultSecretStore;
class WalletContainer;

class Web3WalletBootstrap : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        // The window's secret store (required unless both stores are given).
        SecureStorage *secureStorage = nullptr;
        // The window's sign-in gate; null: no partner tokens.
        AuthProviderGate *authGate = nullptr;
        // Tests and tools: the folders (default: resolved by the core), the
        // stores (default: on secureStorage) and the connectivity.
        WalletFolders folders;
        KvSecretStore *kvSecrets = nullptr;
        VaultSecretStore *vaultSecrets = nullptr;
        Connectivity *connectivity = nullptr;
    };

    explicit Web3WalletBootstrap(Deps deps, QObject *parent = nullptr);
    ~Web3WalletBootstrap() override;
    Q_DISABLE_COPY(Web3WalletBootstrap)

    // `dappContainer`: a web3 DApp window (no boxes, no repair of the database).
    QCoro::Task<Status> ensureInitialized(bool dappContainer = false);
    bool isReady() const { return m_ready; }
    bool isPending() const { return m_pending; }
    // Starts actually run (tests).
    int runCount() const { return m_runs; }

    // Null until the first start made it.
    WalletContainer *container() const { return m_container.get(); }

    // Tests: the step that starts the core, in place of WalletContainer's.
    std::function<QCoro::Task<Status>(bool dappContainer)> startCoreForTesting;

signals:
    void ready();

private:
    QCoro::Task<Status> run(bool dappContainer);
    void bindPartnerTokens();

    Deps m_deps;
    std::unique_ptr<KvSecretStore> m_kvOwned;
    std::unique_ptr<VaultSecretStore> m_vaultOwned;
    std::unique_ptr<WalletContainer> m_container;
    bool m_ready = false;
    bool m_pending = false;
    int m_runs = 0;
    Status m_last;
    std::vector<std::function<void()>> m_waiters;
};

} // namespace qv::wallet
