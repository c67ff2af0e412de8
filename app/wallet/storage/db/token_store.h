#pragma once

// The tokens (table "token") of the wallet database, over its one connection.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class TokenStore
{
public:
    explicit TokenStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(TokenStore)

    Result<QList<TokenData>> findTokenByChain(const QString &chainType, const QString &chainid);
    Result<std::optional<TokenData>> oneTokenByChainAddress(const QString &chainType, const QString &chainid,
                                                            const QString &tokenAddress);
    Result<QList<TokenData>> findTokenByisMain(const QString &chainType, const QString &chainid);
    // The shown tokens of the chain, each with whether `accountAddress` holds a balance row of it.
    Result<QList<FindTokenByChainAndBalanceResult>> findTokenByChainAndBalance(const QString &accountAddress,
                                                                               const QString &chainType,
                                                                               const QString &chainid);
    Result<qint64> updateTokenShowStatus(qint64 showStatus, const QString &chainType, const QString &chainid,
                                         const QString &tokenAddress);
    // Upserts by (chain_type, chainid, address) in one transaction.
    Status batchInsertUpdateTokenDatas(const QList<TokenCompanion> &rows);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
