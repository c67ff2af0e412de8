#pragma once

// Keeps the wallet database in step with the chain-data service: the chain
// list, each chain's token list and the first balances of a new account. One
// per window's wallet container. Main thread.
//
// Single flight: one chain-list synchronisation per window, one token-list
// synchronisation per chain; later callers share the running one.

#include "app/wallet/services/blockchain/rpc_service.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/services/utils/wallet_notice.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {

class AppDatabase;
class ConfigService;
class DataService;
class EventBus;
class HalventoWalletAuth;
class WalletManager;

// What a change to the user's networks came to: whether it was made, and what
// the page tells the user when it was refused (offline, a network the wallet
// got elsewhere, accounts still on the chain).
struct NetworkChange
{
    bool done = false;
    Notice notice;
};

class ChainDataService : public QObject
{
    Q_OBJECT
public:
    // All borrowed; they must outlive the service. `bus` may be null.
    ChainDataService(ConfigService &config, const HalventoWalletAuth &auth, AppDatabase &db, EventBus *bus,
                     QObject *parent = nullptr);
    ~ChainDataService() override;
    Q_DISABLE_COPY(ChainDataService)

    // True once a chain list was fetched and stored in this window.
    bool loaded() const { return m_loaded; }

    // Synchronises the chain list, then starts the token list of every chain.
    QCoro::Task<void> fetchChainList();
    // fetchChainList() while no chain list has been stored in this window.
    QCoro::Task<void> loadChainList();
    // Synchronises one chain's token list; none on failure.
    QCoro::Task<std::optional<QList<ChainTokenData>>> getChainTokenList(QString chainId, QString chainType);
    // Loads the first balances of a newly created or imported account.
    QCoro::Task<void> fetchAssetsForNewAccount(QString address, QString chainType, QString chainId);

    // Pause before the second balance request of a new account (2 s).
    std::chrono::milliseconds balanceRetryDelay{2000};

    // --- networks of the user and network switching (chain_data_networks.cpp) ---
    // The current account's services, for the operations below (either may be
    // null: no account moves; without `manager` a WalletManager is made per use).
    void setAccountServices(DataService *data, WalletManager *manager = nullptr);
    // Stores an EVM network of the user after its first node address has
    // answered `chainId` (within chainIdTimeout); never overwrites a network
    // the wallet got elsewhere. With `switchTo`, the current EVM account gets
    // rows on it and moves there. Not done when refused (logged, or with a
    // notice); a database failure is the error.
    QCoro::Task<Result<NetworkChange>> addEVMCustomNetwork(QString browserUrl, BigInt chainId, bool switchTo,
                                                           QString name, QList<RpcInfo> rpcs, QString symbol);
    // Deletes an EVM network (decimal or "0x" chain id) on which no account
    // lives (else refused with a notice); done when its row was deleted. A
    // text that is no chain id fails.
    QCoro::Task<Result<NetworkChange>> deleteEVMCustomNetwork(QString chainId);
    // Points the network's rows at another node address (an empty address
    // writes nothing); false when the update failed.
    QCoro::Task<bool> updateNetworkRPC(QString chainId, QString chainType, QString rpcUrl);
    // Moves the current account to the EVM chain `chainId` (decimal), giving
    // the account rows there first; true when it is there afterwards.
    QCoro::Task<Result<bool>> switchEVMNetwork(QString chainId);

    // Time limit of the chain-id question to a new network's node (3 s).
    Millis chainIdTimeout{3000};

private:
    struct TokenFlight;
    QCoro::Task<void> runChainList();
    QCoro::Task<std::optional<QList<ChainTokenData>>> runTokenList(QString chainId, QString chainType);
    void startTokenList(QString chainId, QString chainType);
    QCoro::Task<bool> multiChainSync(AccountAddressData account, NetworkData network);

    ConfigService &m_config;
    const HalventoWalletAuth &m_auth;
    AppDatabase &m_db;
    EventBus *m_bus;
    bool m_loaded = false;
    bool m_chainListRunning = false;
    std::vector<std::function<void()>> m_chainListWaiters;
    QHash<QString, std::shared_ptr<TokenFlight>> m_tokenFlights;
    QPointer<DataService> m_accountData;
    QPointer<WalletManager> m_walletManager;
};

} // namespace qv::wallet
