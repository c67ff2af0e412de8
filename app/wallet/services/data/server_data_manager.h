#pragma once

// Turns the chain-data service's records into wallet database rows and writes
// them: chain lists, token lists, balances, transaction history and DApp
// records. Holds no state; make one per use. Main thread.

#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/services/records/dapp_model_x.h"
#include "app/wallet/storage/db/app_database.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv::wallet {

class EventBus;

class ServerDataManager
{
public:
    // `bus` may be null (no events).
    ServerDataManager(AppDatabase &db, EventBus *bus) : m_db(db), m_bus(bus) {}

    // --- row mappings ("now" in ms since the epoch) ---
    // None (with a log line) for a chain whose chain type names no chain family.
    static std::optional<NetworkCompanion> networkRow(const ChainData &chain, qint64 now);
    static TokenCompanion tokenRow(const QString &chainType, const QString &chainId, const ChainTokenData &token,
                                   qint64 now);
    // `tokensByAddress`: the chain's stored tokens by lower-case address.
    static TransactionsCompanion transactionRow(const QString &chainType, const QString &chainId,
                                                const TransactionInfo &record,
                                                const std::optional<NetworkData> &network,
                                                const QHash<QString, TokenData> &tokensByAddress, qint64 now);
    // "success" 0, "pending" -1, "failed" -2, anything else 1.
    static qint64 transactionStatus(const QString &status);
    // uniqueId, else hex SHA-256 of "from_to_hash_tokenAddress_value".
    static QString transactionKey(const TransactionInfo &record);
    // gasPrice × gasUsed ÷ 10^decimals as exact decimal text; empty when either is empty or unreadable.
    static QString transactionFee(const QString &gasPrice, const QString &gasUsed, int decimals);
    static DappInfoCompanion dappRow(const DappModelX &dapp, qint64 now);

    // --- writes ---
    // Chains of an unknown family are skipped (logged); the rest are written
    // in one batch. An empty list (or nothing left) succeeds without a write.
    bool saveChainDatas(const QList<ChainData> &chains);
    bool saveTokenDatas(const QString &chainType, const QString &chainId, const QList<ChainTokenData> &tokens);
    // Updates the balance rows of the account that exist; fires
    // AccountBalanceChangeEvent after the write (also after a failed one).
    // False without the account.
    bool updateBalanceDatas(const QString &address, const QList<BalanceInfo> &balances, const QString &chainType,
                            const QString &chainId);
    // With `replaceLocalRecords`, stored rows of the same hashes under other
    // keys are removed first (a locally written ERC-20 record survives a
    // plain record of its hash).
    bool saveTransactionDatas(const QString &chainType, const QString &chainId, const QList<TransactionInfo> &records,
                              bool replaceLocalRecords = false);
    bool saveLocalDapps(const QList<DappModelX> &dapps);

private:
    AppDatabase &m_db;
    EventBus *m_bus;
};

} // namespace qv::wallet
