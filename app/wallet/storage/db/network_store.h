#pragma once

// The networks (table "network") of the wallet database, over its one connection.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class NetworkStore
{
public:
    explicit NetworkStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(NetworkStore)

    Result<std::optional<NetworkData>> oneNetWorkByChain(const QString &chainType, const QString &chainid);
    Result<QList<NetworkData>> findNetWorkByChainType();
    Result<QList<NetworkData>> allNetWork();
    // The networks at least one account is on.
    Result<QList<NetworkData>> findChainByAccountExists();
    Result<QList<NetworkData>> findChainShowDatas();
    Result<qint64> deleteNetWorkByChain(const QString &chainid);
    // Sets the RPC address of one network; gives the number of rows changed.
    Result<qint64> updateNetworkRpc(const QString &chainType, const QString &chainid, const QString &rpcUrl);

    // Upserts by (chain_type, chainid) in one transaction; the RPC address is
    // kept unless `isUpdateRpc`.
    Status batchInsertUpdateNetworkDatas(const QList<NetworkCompanion> &rows, bool isUpdateRpc = false);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
