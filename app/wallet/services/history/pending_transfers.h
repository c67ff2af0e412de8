#pragma once

// Transfers the user sent: the pending record a send writes at once, and the
// confirmation that settles pending records from their receipts (what the
// wallet home does every few seconds, and walletcli on "history").
//
// Main thread; one receipt after another.

#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QString>

namespace qv::wallet {

class AppDatabase;
class CustomRPCManager;
class EventBus;

// The record of a transfer just sent: status "pending", block "0", the local
// time of saving (ms) as its time, the value as the user typed it; a token
// transfer ("erc20") names the token contract.
[[nodiscard]] TransactionInfo pendingTransferRecord(const QString &hash, const QString &from, const QString &to,
                                                    const QString &valueText, const QString &tokenContract,
                                                    qint64 nowMs);

// Stores a pending record under the account's chain; false (logged as
// "saveTransaction data fail. e:") when it could not be stored.
bool savePendingTransfer(AppDatabase &db, EventBus *bus, const AccountAddressData &account,
                         const TransactionInfo &record);

// Settles the account's pending rows (status -1) from their receipts: each row
// whose receipt is there is stored again under the same key with status
// succeeded or failed, its block, time and fee; contract calls ("other") also
// get the token transfers of their receipts. Rows without a receipt stay
// pending. The number of rows settled; errors are logged, never thrown.
QCoro::Task<int> confirmPendingTransfers(AppDatabase &db, EventBus *bus, AccountAddressData account,
                                         NetworkData network, const CustomRPCManager *custom = nullptr,
                                         RpcUrlResolver resolve = {});

} // namespace qv::wallet
