#pragma once

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace qv::wallet {

class AppDatabase;
class ConfigService;
class EventBus;
class HalventoWalletAuth;

// Fetches an account's history (the first page of 50) from the chain-data
// service and stores it, replacing the wallet's own records of the same
// transactions. Borrowed references must outlive it. Main thread.
class ApiImpl
{
public:
    ApiImpl(ConfigService &config, const HalventoWalletAuth &auth, AppDatabase &db, EventBus *bus)
        : m_config(config), m_auth(auth), m_db(db), m_bus(bus)
    {
    }

    // Nothing for none or an account without address, chain id or chain type.
    QCoro::Task<void> fetchTransactions(std::optional<AccountAddressData> account);

private:
    ConfigService &m_config;
    const HalventoWalletAuth &m_auth;
    AppDatabase &m_db;
    EventBus *m_bus;
};

} // namespace qv::wallet
