#pragma once

// Keeps the wallet database in step with the chain-data service: the chain
// list, each chain's token list and the first balances of a new account. One
// per window's wallet container. Main thread.
//
// Single flight: one chain-list synchronisation per window, one token-list
// synchronisation per chain; later callers share the running one.

#include "app/wallet/services/network/chain_data_records.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {

class AppDatabase;
class ConfigService;
class EventBus;
class HalventoWalletAuth;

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

private:
    struct TokenFlight;
    QCoro::Task<void> runChainList();
    QCoro::Task<std::optional<QList<ChainTokenData>>> runTokenList(QString chainId, QString chainType);
    void startTokenList(QString chainId, QString chainType);

    ConfigService &m_config;
    const HalventoWalletAuth &m_auth;
    AppDatabase &m_db;
    EventBus *m_bus;
    bool m_loaded = false;
    bool m_chainListRunning = false;
    std::vector<std::function<void()>> m_chainListWaiters;
    QHash<QString, std::shared_ptr<TokenFlight>> m_tokenFlights;
};

} // namespace qv::wallet
