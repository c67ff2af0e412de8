/*
 * Stores a just-sent transfer as a pending record and later settles it from what the nodes report.
 * Beside the record, a watch entry keeps the nonce and the times needed to decide that a transfer
 * was not sent. A check reads the pending rows, plus the not-sent rows still watched, and takes
 * them one by one: a receipt settles the row as mined, a nonce used by another transaction settles
 * it as not sent, and otherwise the nodes are asked whether they still know it. Unanswered
 * requests change nothing, so the row waits for the next check.
 */
#include "app/wallet/services/history/pending_transfers.h"

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/history/contract_call_transfers.h"
#include "app/wallet/storage/db/app_database.h"
#include "platform/log.h"

#include <QDateTime>
#include <QHash>

namespace qv::wallet {

namespace {

void logError(const QString &line)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", line);
}

// Asks every node of the list on its own whether it knows the transaction:
// `found` as soon as one does, `none` when every node that answered does not
// know it (at least one answered), `noAnswer` when none answered.
QCoro::Task<TransactionAnswer> askEveryNode(QStringList urls, QString hash)
{
    // Nodes are asked in turn, and a silent one does not hide another's answer: with one
    // `noAnswer` and one `none` the result is `none`. Only a full round without any answer gives
    // `noAnswer`, which the caller must not take as a sign that the transaction is gone.
    bool anyAnswered = false;
    for (const QString &url : urls) {
        // Already resolved: no resolver again.
        EthClient client = EthClient::fromProvider(MultiRPCProvider::create({url}));
        const TransactionAnswer answer = co_await client.transactionByHash(hash);
        if (answer.answer == NodeAnswer::found)
            co_return answer;
        anyAnswered = anyAnswered || answer.answer == NodeAnswer::none;
    }
    co_return TransactionAnswer{anyAnswered ? NodeAnswer::none : NodeAnswer::noAnswer, std::nullopt};
}

// The records a receipt settles a row with: the row itself with the receipt's
// status, block, time and fee, and for a contract call the token transfers of
// its logs.
QList<TransactionInfo> minedRecords(DataService &data, EventBus *bus, const AccountAddressData &account,
                                    const Transaction &row, const BlockData &block)
{
    const bool success = block.status.value_or(false);
    TransactionInfo record;
    record.hash = row.hash;
    record.from = row.fromAddress;
    record.to = row.toAddress;
    record.value = row.amount;
    record.type = row.txType;
    record.blockNumber = QString::number(block.number);
    // Block time is in seconds while rows hold milliseconds, as in pendingTransferRecord():
    // 1700000000 becomes 1700000000000.
    record.blockTimestamp = QString::number(block.timestamp * 1000);
    record.tokenAddress = row.contractAddress.value_or(QString());
    record.gasUsed = toDecimalText(block.gasUsed);
    record.gasPrice = toDecimalText(block.effectiveGasPrice);
    record.status = success ? QStringLiteral("success") : QStringLiteral("failed");
    QList<TransactionInfo> records{record};
    if (row.txType == u"other") {
        // A temporary object, used only to read the token decimals; it marks no call as checked.
        // If that read fails, the token transfers are left out but the row itself is still
        // settled.
        ContractCallTransfers transfers(data.database(), &data.customRpcManager(), bus);
        if (const Result<QHash<QString, int>> decimals = transfers.tokenDecimals(account))
            records += erc20TransfersFromLogs(account.address, record.blockNumber, record.blockTimestamp, block.logs,
                                              success, decimals.value(), row.hash);
    }
    return records;
}

// One row under check with its working copy of the watch. `notSent` means the row was already
// settled as not sent and is only being looked at again in case it was mined after all.
struct Watched
{
    Transaction row;
    TransferWatch watch;
    bool notSent = false;
};

} // namespace

// Builds the record shown before any block is known: block number "0", the local time in place of
// the block time, and no gas figures. An empty token contract makes it a native transfer.
TransactionInfo pendingTransferRecord(const QString &hash, const QString &from, const QString &to,
                                      const QString &valueText, const QString &tokenContract, qint64 nowMs)
{
    TransactionInfo record;
    record.hash = hash;
    record.from = from;
    record.to = to.trimmed();
    record.value = valueText;
    record.type = tokenContract.isEmpty() ? QStringLiteral("native") : QStringLiteral("erc20");
    record.blockNumber = QStringLiteral("0");
    record.blockTimestamp = QString::number(nowMs);
    record.tokenAddress = tokenContract;
    record.status = QStringLiteral("pending");
    return record;
}

// Returns whether the record was stored. The watch comes second and is best effort: if saving it
// fails, that is logged and the result stays true, and the row is then checked without a nonce
// until a node supplies one.
bool savePendingTransfer(AppDatabase &db, EventBus *bus, const AccountAddressData &account,
                         const TransactionInfo &record, std::optional<qint64> nonce)
{
    if (!ServerDataManager(db, bus).saveTransactionDatas(account.chainType, account.chainid, {record})) {
        logError(QStringLiteral("saveTransaction data fail. e:") + db.connection().lastError());
        return false;
    }
    TransferWatch watch;
    watch.chainType = account.chainType;
    watch.chainid = account.chainid;
    watch.hash = record.hash.toLower();
    watch.nonce = nonce;
    if (Status saved = db.transferWatch().save(watch); !saved)
        logError(QStringLiteral("save transfer nonce fail. e:") + saved.error());
    return true;
}

// Returns how many rows were settled. The data service may be destroyed during any wait, so `data`
// is tested after each co_await before the database is used again, and the count so far is
// returned if it is gone.
QCoro::Task<int> confirmPendingTransfers(QPointer<DataService> data, EventBus *bus, AccountAddressData account,
                                         NetworkData network, RpcUrlResolver resolve, PendingCheckTimes times)
{
    if (!data)
        co_return 0;
    const auto now = [&times] { return times.nowMs ? times.nowMs() : QDateTime::currentMSecsSinceEpoch(); };
    const QString &chainType = account.chainType;
    const QString &chainid = account.chainid;
    QList<Watched> items;
    {
        // This reference ends with the block, before the first wait; later steps fetch the
        // database again from `data`.
        AppDatabase &db = data->database();
        const Result<QList<Transaction>> pending =
            db.transactions().findPendingTransaction(chainType, chainid, account.address);
        if (!pending) {
            logError(QStringLiteral("get page trans data fail. e:") + pending.error());
            co_return 0;
        }
        const Result<QList<Transaction>> notSent =
            db.transactions().findNotSentTransaction(chainType, chainid, account.address);
        const Result<QList<TransferWatch>> watched = db.transferWatch().findByChain(chainType, chainid);
        QHash<QString, TransferWatch> byHash;
        if (watched) {
            for (const TransferWatch &w : watched.value())
                byHash.insert(w.hash.toLower(), w);
        }
        const auto watchOf = [&](const Transaction &row) {
            // A row without a stored watch gets an empty one. The key fields are filled in either
            // way, so that it can be saved or removed later.
            TransferWatch w = byHash.value(row.hash.toLower());
            w.chainType = chainType;
            w.chainid = chainid;
            w.hash = row.hash.toLower();
            return w;
        };
        for (const Transaction &row : pending.value())
            items.append({row, watchOf(row), false});
        // A row settled as not sent is looked at only while its watch lasts.
        if (notSent) {
            for (const Transaction &row : notSent.value()) {
                if (byHash.contains(row.hash.toLower()))
                    items.append({row, watchOf(row), true});
            }
        }
    }
    if (items.isEmpty())
        co_return 0;

    const std::shared_ptr<MultiRPCProvider> provider =
        MultiRPCProvider::fromNetwork(network, &data->customRpcManager(), std::move(resolve));
    const QStringList urls = provider->urls();
    EthClient client = EthClient::fromProvider(provider);
    // The account's mined nonce first, the receipts after: a transfer mined
    // between the two reads shows its receipt, so a passed nonce without a
    // receipt means another transaction took it.
    const std::optional<BigInt> minedNonce = co_await client.transactionCount(account.address, QStringLiteral("latest"));
    if (!data)
        co_return 0;
    // The transaction count equals the next free nonce: a count of 8 means nonces 0 to 7 are
    // mined, so a transfer with nonce 7 is taken (8 > 7) and one with nonce 8 is still open. If
    // either number is unknown, the answer is no.
    const auto nonceTaken = [&minedNonce](const TransferWatch &w) {
        return w.nonce && minedNonce && *minedNonce > BigInt(*w.nonce);
    };

    int settled = 0;
    bool becameNotSent = false;
    for (Watched &item : items) {
        const Transaction &row = item.row;
        TransferWatch &watch = item.watch;
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("transactions ") + row.hash);
        const ReceiptAnswer receipt = co_await client.receiptByHash(row.hash);
        if (!data)
            co_return settled;
        AppDatabase &db = data->database();
        if (receipt.answer == NodeAnswer::found) {
            // Without a usable block time the row is left as it is for the next check.
            if (receipt.block->timestamp <= 0)
                continue;
            const QList<TransactionInfo> records = minedRecords(*data, bus, account, row, *receipt.block);
            // On failure the watch is kept, so the next check can settle the row again from the
            // same receipt.
            if (!ServerDataManager(db, bus).saveTransactionDatas(chainType, chainid, records)) {
                logError(QStringLiteral("save trans data fail. e:") + db.connection().lastError());
                continue;
            }
            // A receipt overrules the earlier not-sent verdict, so that mark is cleared once the
            // mined record is stored.
            if (item.notSent)
                (void)db.transactions().clearNotSent(chainType, chainid, row.hash);
            (void)db.transferWatch().remove(chainType, chainid, watch.hash);
            ++settled;
            continue;
        }
        // Silence proves nothing about the transfer; judging it by nonce or time needs a node that
        // answered without a receipt.
        if (receipt.answer == NodeAnswer::noAnswer)
            continue;
        if (nonceTaken(watch)) {
            // Its nonce is mined in another transaction: it never will be.
            if (!item.notSent) {
                // If marking fails, the watch must survive: its nonce is what lets the next check
                // reach the same verdict.
                if (const Result<qint64> marked = db.transactions().markNotSent(chainType, chainid, row.hash); !marked) {
                    logError(QStringLiteral("save trans data fail. e:") + marked.error());
                    continue;
                }
                ++settled;
                becameNotSent = true;
            }
            (void)db.transferWatch().remove(chainType, chainid, watch.hash);
            continue;
        }
        const qint64 at = now();
        if (item.notSent) {
            // A not-sent row is watched for kLookBack after its verdict, in case a receipt still
            // turns up. Past that, or without a recorded time, the watch is removed and later
            // checks no longer pick up the row.
            if (!watch.notSentAt || at - *watch.notSentAt >= PendingCheckTimes::kLookBack.count())
                (void)db.transferWatch().remove(chainType, chainid, watch.hash);
            continue;
        }
        // Asked node by node, since a pending transaction may be known to some nodes and not to
        // others, and one that knows it is enough to keep the row pending.
        const TransactionAnswer known = co_await askEveryNode(urls, row.hash);
        if (!data)
            co_return settled;
        AppDatabase &database = data->database();
        if (known.answer == NodeAnswer::noAnswer)
            continue;
        if (known.answer == NodeAnswer::found) {
            const TransferWatch before = watch;
            // A nonce learned from a node fills the gap for a row stored without one, so later
            // checks can use the nonce test.
            if (!watch.nonce)
                watch.nonce = known.nonce;
            // Being known again stops the clock; a later disappearance has to last the full
            // kUnknownFor from its own start.
            watch.unknownSince.reset();
            if (!(before == watch))
                (void)database.transferWatch().save(watch);
            continue;
        }
        // The first miss only starts the clock. The verdict needs a later check that also finds
        // the transfer unknown, at least kUnknownFor after this time.
        if (!watch.unknownSince) {
            watch.unknownSince = at;
            (void)database.transferWatch().save(watch);
            continue;
        }
        if (at - *watch.unknownSince < PendingCheckTimes::kUnknownFor.count())
            continue;
        if (const Result<qint64> marked = database.transactions().markNotSent(chainType, chainid, row.hash); !marked) {
            logError(QStringLiteral("save trans data fail. e:") + marked.error());
            continue;
        }
        // Unlike the nonce case, the watch is kept: the transfer could still be mined, and this
        // time starts the kLookBack period.
        watch.notSentAt = at;
        (void)database.transferWatch().save(watch);
        ++settled;
        becameNotSent = true;
    }
    // One event for the whole run, however many rows became not sent. The final true asks
    // listeners to fetch fresh balances from the network.
    if (becameNotSent && bus)
        bus->fire(AccountBalanceChangeEvent{chainType, chainid, account.address, true});
    co_return settled;
}

} // namespace qv::wallet
