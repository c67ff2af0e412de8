#pragma once

// What the transaction history reads and brings up to date for one account:
// its stored transfers page by page (newest first), and a refresh from the
// back end's list and from the chain's contract calls (its network row is
// NetworkBook's). A light view over the data service, made where it is
// needed; a failed read is logged and reads as nothing.
//
// Main thread (the database is read synchronously there).

#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace qv::wallet {

class DataService;
class EventBus;

class TransactionBook
{
public:
    // Which transfers of the account a page holds.
    enum class Kind { all, sent, received, other };

    explicit TransactionBook(DataService &data);

    // One page of `kind`: `limit` rows from `offset`, of the asset `symbol`
    // (`isNative`: the chain's coin) or, for `other`, every contract call.
    QList<Transaction> page(Kind kind, const AccountAddressData &account, const QString &symbol, bool isNative,
                            qint64 limit, qint64 offset) const;

    // Stores records of the account's transfers (a stored row of the same key
    // is updated); false when they could not be stored.
    bool save(const AccountAddressData &account, const QList<TransactionInfo> &records);
    // Stores the pending record of a transfer just sent, with the nonce it
    // was signed with (savePendingTransfer).
    bool savePending(const AccountAddressData &account, const TransactionInfo &record, std::optional<qint64> nonce);

    // The back end's list of the account's transfers, stored.
    QCoro::Task<void> fetchFromBackend(AccountAddressData account);
    // The account's contract-call transfers read from the chain and stored;
    // true when any was added.
    QCoro::Task<bool> backfillContractCalls(AccountAddressData account, EventBus *bus);

private:
    DataService &m_data;
};

} // namespace qv::wallet
