#pragma once

// Token transfers caused by the account's own contract calls (swaps, DApp
// calls): the ERC-20 Transfer events of each succeeded call's receipt that
// involve the account are stored as token transfer records, so the history
// shows what moved. The history page's refresh runs it before it reads.
//
// One per window (its set of calls already looked at lives as long as the
// window). Main thread; one receipt after another.

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qv::wallet {

class AppDatabase;
class CustomRPCManager;
class EventBus;

// topic 0 of Transfer(address,address,uint256)
inline constexpr QLatin1StringView kErc20TransferTopic{
    "0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef"};

// The ERC-20 transfers of `logs` that involve `account`: logs that are not
// removed, carry exactly three topics with the Transfer topic first, two
// 32-byte address topics, a token in `decimals` (lower-case address ->
// decimals) and a hexadecimal amount. One record per log, in log order.
[[nodiscard]] QList<TransactionInfo> erc20TransfersFromLogs(const QString &account, const QString &blockNumber,
                                                            const QString &blockTimestamp,
                                                            const QList<ReceiptLog> &logs, bool success,
                                                            const QHash<QString, int> &decimals,
                                                            const QString &txHash);

class ContractCallTransfers
{
public:
    static constexpr int kCandidates = 50;

    // Borrowed; they must outlive this object. `custom` and `bus` may be null.
    ContractCallTransfers(AppDatabase &db, const CustomRPCManager *custom, EventBus *bus, RpcUrlResolver resolve = {})
        : m_db(db), m_custom(custom), m_bus(bus), m_resolve(std::move(resolve))
    {
    }

    // True when at least one transfer was stored; false otherwise and on any
    // error (logged once).
    QCoro::Task<bool> backfill(AccountAddressData account);

    // The chain's stored tokens: lower-case address -> decimals ("native" left out).
    Result<QHash<QString, int>> tokenDecimals(const AccountAddressData &account);

    // Whether a call was already looked at ("<type>_<chain>_<lower-case hash>").
    bool isChecked(const QString &key) const { return m_checked.contains(key); }
    static QString checkKey(const QString &chainType, const QString &chainId, const QString &hash);

    // Node timings of the providers this object makes (tests scale them down).
    std::optional<std::pair<Millis, Millis>> providerTimings;

private:
    QCoro::Task<Result<bool>> run(AccountAddressData account);

    AppDatabase &m_db;
    const CustomRPCManager *m_custom;
    EventBus *m_bus;
    RpcUrlResolver m_resolve;
    QSet<QString> m_checked;
};

} // namespace qv::wallet
