#pragma once

// Transfers the user sent: the pending record a send writes at once, and the
// one pending check that settles those records (what the wallet home runs with
// every balance refresh, and walletcli after a send and on "history").
//
// Main thread; one transaction after another.

#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace qv::wallet {

class AppDatabase;
class DataService;
class EventBus;

// The record of a transfer just sent: status "pending", block "0", the local
// time of saving (ms) as its time, the value as the user typed it; a token
// transfer ("erc20") names the token contract.
[[nodiscard]] TransactionInfo pendingTransferRecord(const QString &hash, const QString &from, const QString &to,
                                                    const QString &valueText, const QString &tokenContract,
                                                    qint64 nowMs);

// Stores a pending record under the account's chain, and the nonce it was
// signed with for the pending check; false (logged as "saveTransaction data
// fail. e:") when the record could not be stored.
bool savePendingTransfer(AppDatabase &db, EventBus *bus, const AccountAddressData &account,
                         const TransactionInfo &record, std::optional<qint64> nonce);

// The bounds of the pending check.
struct PendingCheckTimes
{
    // How long every node of the network that answers must have said that it
    // does not know a pending transfer before it is settled as not sent, from
    // the first such answer (an answer that knows it starts the wait again;
    // nodes that do not answer count for nothing). A transfer a node took is
    // known to that node at once and reaches the others within seconds, and a
    // node that lags behind the chain catches up within a few minutes; ten
    // minutes is well past both, and short enough that the person is not left
    // waiting on a transfer that will never come.
    static constexpr std::chrono::milliseconds kUnknownFor{10 * 60 * 1000};
    // How long a transfer settled as not sent while its nonce was still free
    // is still looked up: a node outside the network's list may hold it and
    // have it mined (nodes keep a transaction in their pools for up to about
    // three hours). It is left alone sooner once the account's mined nonce has
    // passed its own, after which it can never be mined.
    static constexpr std::chrono::milliseconds kLookBack{3 * 60 * 60 * 1000};

    // The clock (ms since the epoch); empty: the system clock.
    std::function<qint64()> nowMs;
};

// Settles the account's pending rows (status -1):
// - a receipt: the row is stored again under the same key with status
//   succeeded or failed, its block, time and fee; contract calls ("other")
//   also get the token transfers of their receipts;
// - no receipt, and the account's mined nonce (read before the receipt) is
//   past the transfer's: another transaction took its nonce, so it was not
//   sent (status -2 with the not-sent mark);
// - no receipt, and every node of the network that answered has not known the
//   transfer for PendingCheckTimes::kUnknownFor: not sent either.
// A node that cannot be reached, times out or answers an error says nothing,
// so rows stay pending while the network cannot be asked. Rows settled as not
// sent are looked up for a receipt a while longer (kLookBack) and settle as
// mined when one comes. Fires AccountBalanceChangeEvent (with a fetch) when a
// row became not sent. The number of rows settled; errors are logged, never
// thrown. Ends early once `data` is gone.
QCoro::Task<int> confirmPendingTransfers(QPointer<DataService> data, EventBus *bus, AccountAddressData account,
                                         NetworkData network, RpcUrlResolver resolve = {},
                                         PendingCheckTimes times = {});

} // namespace qv::wallet
