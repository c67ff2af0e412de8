#pragma once

// The balances of the accounts (table "address_balance") of the wallet
// database, over its one connection.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class BalanceStore
{
public:
    explicit BalanceStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(BalanceStore)

    // The native balances of the chain for the given accounts; an empty list matches nothing.
    Result<QList<AddressBalanceData>> findBalanceByChainCoin(const QString &chainType, const QString &chainid,
                                                             const QStringList &accountAddresses);
    Result<QList<AddressBalanceData>> findBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                                                const QString &accountAddress);
    Result<qint64> deleteBalanceByChainAndToken(const QString &chainType, const QString &chainid,
                                                const QString &accountAddress, const QString &tokenAddress);
    Result<qint64> deleteBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                               const QString &accountAddress);

    // One balance of a fetched answer: the row of `uniqKey` gets `balance` and
    // `symbol`, and `usdPrice` when given. Rows that do not exist are skipped.
    struct BalanceUpdate
    {
        QString uniqKey;
        QString balance;
        QString symbol;
        std::optional<double> usdPrice;
    };
    // All updates in one transaction.
    Status updateAddressBalances(const QList<BalanceUpdate> &updates);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
