/*
 * Turns receipt logs of an account's contract calls into stored ERC-20 transfer records. A
 * backfill picks stored calls not yet looked at, drops those whose transfers are already in the
 * database, fetches the remaining receipts one at a time and saves the resulting records together.
 * The log parser is a free function without state, so other code can use it on a receipt it
 * already holds. The set of checked keys is what keeps later runs from asking the nodes about the
 * same calls again.
 */
#include "app/wallet/services/history/contract_call_transfers.h"

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"

namespace qv::wallet {

namespace {

// Lower case, first "0x" removed.
QString bareHex(const QString &text)
{
    // Lower-casing comes first so that a "0X" prefix is recognised too.
    QString s = text.toLower();
    if (s.startsWith(QLatin1String("0x")))
        s.remove(0, 2);
    return s;
}

// Expects lower-case input, as bareHex() returns it. An empty string passes, so callers have to
// check for emptiness or length themselves.
bool isHexDigits(const QString &s)
{
    for (const QChar c : s) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c >= u'a' && c <= u'f';
        if (!digit && !letter)
            return false;
    }
    return true;
}

// "0x" + the last 40 digits of a 32-byte topic; none unless 64 hex digits.
std::optional<QString> topicAddress(const QString &topic)
{
    const QString bare = bareHex(topic);
    if (bare.size() != 64 || !isHexDigits(bare))
        return std::nullopt;
    // An address is 20 bytes, right-aligned in the 32-byte topic: the first 24 digits are padding
    // and are dropped without being checked.
    return QStringLiteral("0x") + bare.right(40);
}

} // namespace

QList<TransactionInfo> erc20TransfersFromLogs(const QString &account, const QString &blockNumber,
                                              const QString &blockTimestamp, const QList<ReceiptLog> &logs,
                                              bool success, const QHash<QString, int> &decimals,
                                              const QString &txHash)
{
    // topicAddress() returns lower case with "0x", so the account must have the same form for the
    // comparisons below to match.
    const QString me = account.toLower();
    const QString hash = txHash.toLower();
    QList<TransactionInfo> out;
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const ReceiptLog &log = logs.at(i);
        // ERC-721 uses the same Transfer topic but indexes the token id as a fourth topic, so
        // requiring exactly three keeps NFT transfers out.
        if (log.removed || log.topics.size() != 3 || log.topics.at(0).toLower() != kErc20TransferTopic)
            continue;
        const std::optional<QString> from = topicAddress(log.topics.at(1));
        const std::optional<QString> to = topicAddress(log.topics.at(2));
        if (!from || !to || (*from != me && *to != me))
            continue;
        const QString token = log.address.toLower();
        const auto tokenDecimals = decimals.constFind(token);
        // Without the token's decimals the amount cannot be scaled, so logs of tokens the chain's
        // stored list lacks are skipped.
        if (tokenDecimals == decimals.constEnd())
            continue;
        const QString data = bareHex(log.data);
        if (data.isEmpty() || !isHexDigits(data))
            continue;
        const std::optional<BigInt> raw = parseBigInt(QStringLiteral("0x") + data);
        if (!raw)
            continue;
        TransactionInfo record;
        record.hash = hash;
        record.from = *from;
        record.to = *to;
        // The raw amount counts the token's smallest unit: data 0x16e360 is 1500000, which at 6
        // decimals stands for 1.5 tokens.
        record.value = bigIntToDecimal(*raw, *tokenDecimals);
        record.type = QStringLiteral("erc20");
        record.blockNumber = blockNumber;
        record.blockTimestamp = blockTimestamp;
        record.tokenAddress = token;
        // A log without its index keeps its place in the receipt, so two
        // transfers of one call never share a key.
        record.uniqueId = hash + u'-' + QString::number(log.logIndex.value_or(i));
        record.status = success ? QStringLiteral("success") : QStringLiteral("failed");
        out.append(record);
    }
    return out;
}

QString ContractCallTransfers::checkKey(const QString &chainType, const QString &chainId, const QString &hash)
{
    // The hash is lower-cased so that differently written forms of one hash give the same key;
    // type and chain are used as passed.
    return chainType + u'_' + chainId + u'_' + hash.toLower();
}

Result<QHash<QString, int>> ContractCallTransfers::tokenDecimals(const AccountAddressData &account)
{
    auto tokens = m_db.tokens().findTokenByChain(account.chainType, account.chainid);
    if (!tokens)
        return fail(tokens.error());
    QHash<QString, int> out;
    for (const TokenData &t : tokens.value()) {
        const QString address = t.address.toLower();
        if (address == u"native")
            continue;
        out.insert(address, int(t.decimals));
    }
    return out;
}

QCoro::Task<bool> ContractCallTransfers::backfill(AccountAddressData account)
{
    // run() reports errors as a Result; here they are logged and become false, so a caller cannot
    // tell a failure from a run that had nothing to store.
    Result<bool> done = co_await run(std::move(account));
    if (!done) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("backfill contract call transfers fail. e:") + done.error());
        co_return false;
    }
    co_return done.value();
}

QCoro::Task<Result<bool>> ContractCallTransfers::run(AccountAddressData account)
{
    auto rows = m_db.transactions().findOtherTransaction(account.chainType, account.chainid, account.address, kCandidates, 0);
    if (!rows)
        co_return fail(rows.error());
    QList<Transaction> candidates;
    QStringList hashes;
    for (const Transaction &row : rows.value()) {
        // A row without a status reads as -1 and is skipped like any other status that is not 0.
        if (row.status.value_or(-1) != 0 || m_checked.contains(checkKey(account.chainType, account.chainid, row.hash)))
            continue;
        candidates.append(row);
        hashes.append(row.hash.toLower());
    }
    if (candidates.isEmpty())
        co_return false;

    // Calls whose transfers are already stored.
    auto stored = m_db.transactions().findErc20ByHashes(account.chainType, account.chainid, hashes);
    if (!stored)
        co_return fail(stored.error());
    // Lower-cased on both sides, here and at the lookup in the loop, so the case of a stored hash
    // does not matter.
    QSet<QString> backfilled;
    for (const Transaction &t : stored.value())
        backfilled.insert(t.hash.toLower());

    auto network = m_db.networks().oneNetWorkByChain(account.chainType, account.chainid);
    if (!network)
        co_return fail(network.error());
    // No network row means no nodes to ask. Nothing is marked as checked, so a later run tries
    // these calls again.
    if (!network.value())
        co_return false;
    auto decimals = tokenDecimals(account);
    if (!decimals)
        co_return fail(decimals.error());
    std::shared_ptr<MultiRPCProvider> provider = MultiRPCProvider::fromNetwork(*network.value(), m_custom, m_resolve);
    if (providerTimings)
        provider->setTimings(providerTimings->first, providerTimings->second);
    EthClient client = EthClient::fromProvider(provider);

    // Keys join the checked set only once the run has stored its records, so a
    // failed write leaves its calls to be looked at again.
    QSet<QString> seen;
    QList<TransactionInfo> records;
    for (const Transaction &row : std::as_const(candidates)) {
        const QString key = checkKey(account.chainType, account.chainid, row.hash);
        if (backfilled.contains(row.hash.toLower())) {
            // Marked as checked without a request, since its transfers are already in the
            // database.
            seen.insert(key);
            continue;
        }
        const QString hash = row.hash;
        std::optional<BlockData> receipt = co_await client.getBlockInfoByHash(hash);
        if (!receipt)
            continue; // not mined yet or the node failed: looked at again next time
        seen.insert(key);
        // Block number and time come from the stored row, not the receipt. A receipt without a
        // status counts as succeeded, because only rows with status 0 became candidates.
        records += erc20TransfersFromLogs(account.address, row.blockNumber, QString::number(row.timestamp),
                                          receipt->logs, receipt->status.value_or(true), decimals.value(), row.hash);
    }
    if (!records.isEmpty()) {
        ServerDataManager manager(m_db, m_bus);
        if (!manager.saveTransactionDatas(account.chainType, account.chainid, records))
            co_return fail(QStringLiteral("save transfers failed"));
    }
    // Includes calls whose receipts held no matching transfer, so they are not fetched again while
    // this object lives.
    m_checked.unite(seen);
    co_return !records.isEmpty();
}

} // namespace qv::wallet
