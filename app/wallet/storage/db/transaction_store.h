#pragma once

// The transaction records (table "transactions") of the wallet database, over
// its one connection. Lists are newest first.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class TransactionStore
{
public:
    explicit TransactionStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(TransactionStore)

    Result<QList<Transaction>> findPendingTransaction(const QString &chainType, const QString &chainid,
                                                      const QString &fromAddress);
    Result<QList<Transaction>> findOtherTransaction(const QString &chainType, const QString &chainid,
                                                    const QString &fromAddress, qint64 limit, qint64 offset);
    Result<QList<Transaction>> findTransactionByChainTo(const QString &chainType, const QString &chainid,
                                                        const QString &toAddress, const std::optional<QString> &symbol,
                                                        qint64 limit, qint64 offset);
    Result<QList<Transaction>> findTransactionByChainFrom(const QString &chainType, const QString &chainid,
                                                          const QString &fromAddress,
                                                          const std::optional<QString> &symbol, qint64 limit,
                                                          qint64 offset);
    Result<QList<Transaction>> findTransactionByChainAddress(const QString &chainType, const QString &chainid,
                                                             const QString &address,
                                                             const std::optional<QString> &symbol,
                                                             bool includeOthers, qint64 limit, qint64 offset);
    // The account's sent transfers settled as not sent (status -2 with the
    // not-sent mark in "confirmed"), newest first.
    Result<QList<Transaction>> findNotSentTransaction(const QString &chainType, const QString &chainid,
                                                      const QString &fromAddress);
    // The pending rows of `hash` (any case) on the chain become not sent;
    // the number of rows changed.
    Result<qint64> markNotSent(const QString &chainType, const QString &chainid, const QString &hash);
    // The not-sent mark of the rows of `hash` is removed (they were mined
    // after all and have been stored with their receipt's status).
    Result<qint64> clearNotSent(const QString &chainType, const QString &chainid, const QString &hash);

    // The stored ERC-20 transfers of the chain whose lower-case hash is in `hashes` (lower case).
    Result<QList<Transaction>> findErc20ByHashes(const QString &chainType, const QString &chainid,
                                                 const QStringList &hashes);

    // Upserts by uniq_key in one transaction.
    Status batchInsertUpdateTransactionsDatas(const QList<TransactionsCompanion> &rows);
    // Deletes the transactions of the chain whose lower-case hash is in
    // `hashes`, whose lower-case uniq_key is not in `keepKeys`, and whose type
    // is not "erc20" or whose lower-case hash is in `erc20Hashes` (all sets in
    // lower case). Returns the number of rows deleted.
    Result<qint64> deleteTransactionDuplicates(const QString &chainType, const QString &chainid,
                                               const QStringList &hashes, const QStringList &keepKeys,
                                               const QStringList &erc20Hashes);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
