/*
 * Maps chain-data records onto partial database rows and stores them through the table stores of a
 * borrowed database. The static mappers work from a record and a given timestamp without touching
 * the database; each save method reads the clock once, maps its list and hands the whole list to
 * one store call, reducing the outcome to a bool. Empty input counts as success and ends before
 * any database access. Balances take another path: they need an existing account row, go out as
 * updates keyed by text and are announced on the event bus. Transaction history first reads the
 * chain's network and tokens, because its records carry no symbol that the mapper uses.
 */
#include "app/wallet/services/data/server_data_manager.h"

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "platform/log.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/crypto_hash.h"

#include <QDateTime>
#include <QSet>

namespace qv::wallet {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A price text read as a number; none when it does not read.
std::optional<double> readNumber(const QString &text)
{
    // Surrounding spaces are dropped, so " 1.5 " gives 1.5. Empty text and "1,5" give none, since
    // the conversion uses the C locale whatever the user's settings are. None keeps an unreadable
    // price apart from a real 0.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The endpoint list as one JSON array text, in the order received, so that a single text column
// can hold it. An empty list becomes an empty array.
QString rpcListText(const QList<RpcInfo> &rpcs)
{
    Json list = Json::array();
    for (const RpcInfo &r : rpcs)
        list.push_back(r.toJson());
    return qv::json::dumpText(list);
}

} // namespace

// The decimals come from the chain's family, not from the record, so a chain without a known
// family cannot be given a complete row and is dropped.
std::optional<NetworkCompanion> ServerDataManager::networkRow(const ChainData &chain, qint64 now)
{
    const std::optional<int> decimals = coinDecimals(chain.chainType);
    if (!decimals) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("skip chain of unknown family: ") + chain.chainType + QStringLiteral(" ")
                  + chain.chainId);
        return std::nullopt;
    }
    NetworkCompanion row;
    // The first endpoint becomes the one in use, while the full list goes to serverRpcs. Without
    // endpoints rpcUrl is empty text. Source is 2 for the category "custom" and 0 for the others.
    // A rate that does not read leaves usdPrice as none rather than 0.
    row.set(&NetworkData::rpcUrl, chain.rpcs.isEmpty() ? QString() : chain.rpcs.constFirst().uri)
        .set(&NetworkData::chainid, chain.chainId)
        .set(&NetworkData::chainType, chain.chainType)
        .set(&NetworkData::name, chain.name)
        .set(&NetworkData::symbol, chain.symbol)
        .set(&NetworkData::browserUrl, chain.browser)
        .set(&NetworkData::chainLogo, chain.chainLogo)
        .set(&NetworkData::coinLogo, chain.coinLogo)
        .set(&NetworkData::decimals, qint64(*decimals))
        .set(&NetworkData::isEdited, false)
        .set(&NetworkData::isDel, false)
        .set(&NetworkData::showStatus, qint64(1))
        .set(&NetworkData::sort, chain.sort)
        .set(&NetworkData::serverRpcs, rpcListText(chain.rpcs))
        .set(&NetworkData::source, qint64(chain.category == u"custom" ? 2 : 0))
        .set(&NetworkData::aliasName, chain.aliasName)
        .set(&NetworkData::usdPrice, readNumber(chain.rate))
        .set(&NetworkData::createdAt, now)
        .set(&NetworkData::updatedAt, now);
    return row;
}

// The chain is passed in because the row takes it from the caller, not from the token record. Each
// row is marked as shown (1) with source 0, and isPin is stored as isMain.
TokenCompanion ServerDataManager::tokenRow(const QString &chainType, const QString &chainId,
                                           const ChainTokenData &token, qint64 now)
{
    TokenCompanion row;
    row.set(&TokenData::address, token.address)
        .set(&TokenData::chainid, chainId)
        .set(&TokenData::chainType, chainType)
        .set(&TokenData::name, token.name)
        .set(&TokenData::symbol, token.symbol)
        .set(&TokenData::decimals, token.decimals)
        .set(&TokenData::coinLogo, token.logo)
        .set(&TokenData::showStatus, qint64(1))
        .set(&TokenData::sort, token.sort)
        .set(&TokenData::source, qint64(0))
        .set(&TokenData::isMain, token.isPin)
        .set(&TokenData::usdPrice, readNumber(token.rate))
        .set(&TokenData::createdAt, now)
        .set(&TokenData::updatedAt, now);
    return row;
}

// The comparison is case-sensitive and exact: "Success" or an empty text falls through to 1.
qint64 ServerDataManager::transactionStatus(const QString &status)
{
    if (status == u"success")
        return 0;
    if (status == u"pending")
        return -1;
    if (status == u"failed")
        return -2;
    return 1;
}

// One transaction can yield several records with the same hash, for instance token transfers to
// different receivers, so the hash alone would not tell them apart. The order and the separators
// are part of the key: changing them would give stored records new keys. With an empty token
// address the text keeps two underscores in a row, as in "a_b_h__5".
QString ServerDataManager::transactionKey(const TransactionInfo &r)
{
    if (!r.uniqueId.isEmpty())
        return r.uniqueId;
    const QString joined = QStringList{r.from, r.to, r.hash, r.tokenAddress, r.value}.join(u'_');
    return hash256(joined);
}

// Works on big integers because the product can exceed 64 bits and a double would lose digits.
// Example: price "20000000000" and used "21000" multiply to 420000000000000, which with 18
// decimals is 0.00042.
QString ServerDataManager::transactionFee(const QString &gasPrice, const QString &gasUsed, int decimals)
{
    if (gasPrice.isEmpty() || gasUsed.isEmpty())
        return {};
    const std::optional<BigInt> price = parseBigInt(gasPrice.trimmed());
    const std::optional<BigInt> used = parseBigInt(gasUsed.trimmed());
    if (!price || !used)
        return {};
    return bigIntToDecimal(*price * *used, decimals);
}

TransactionsCompanion ServerDataManager::transactionRow(const QString &chainType, const QString &chainId,
                                                        const TransactionInfo &r,
                                                        const std::optional<NetworkData> &network,
                                                        const QHash<QString, TokenData> &tokensByAddress, qint64 now)
{
    // A token transfer takes its symbol from the stored token, another record type from the
    // network. A token that is not stored, a missing network or an empty symbol ends as "unknown";
    // the network's symbol is not used for an unmatched token, as that would label the amount with
    // the wrong coin.
    QString symbol;
    if (r.type == u"erc20") {
        const auto it = tokensByAddress.constFind(r.tokenAddress.toLower());
        if (it != tokensByAddress.constEnd())
            symbol = it->symbol;
    } else if (network) {
        symbol = network->symbol;
    }
    if (symbol.isEmpty())
        symbol = QStringLiteral("unknown");
    // Text that is not a whole number, including an empty one, becomes 0. The number is stored in
    // the unit it arrived in, unlike createdAt and updatedAt, which take `now`.
    bool ok = false;
    qint64 timestamp = r.blockTimestamp.trimmed().toLongLong(&ok);
    if (!ok)
        timestamp = 0;
    TransactionsCompanion row;
    // The fee uses the decimals of the chain's coin even for a token transfer, since gas is paid
    // in the coin; a family without known decimals falls back to 18. The amount is stored as the
    // text received, without scaling.
    row.set(&Transaction::uniqKey, transactionKey(r))
        .set(&Transaction::hash, r.hash)
        .set(&Transaction::fromAddress, r.from)
        .set(&Transaction::toAddress, r.to)
        .set(&Transaction::txType, r.type)
        .set(&Transaction::chainType, chainType)
        .set(&Transaction::chainid, chainId)
        .set(&Transaction::blockNumber, r.blockNumber)
        .set(&Transaction::amount, r.value)
        .set(&Transaction::symbol, symbol)
        .set(&Transaction::contractAddress, r.tokenAddress)
        .set(&Transaction::note, r.note)
        .set(&Transaction::status, transactionStatus(r.status))
        .set(&Transaction::timestamp, timestamp)
        .set(&Transaction::transactionFee, transactionFee(r.gasPrice, r.gasUsed, coinDecimals(chainType).value_or(18)))
        .set(&Transaction::createdAt, now)
        .set(&Transaction::updatedAt, now);
    return row;
}

// Fields absent from the record become empty text, 0 or false, so the row has a value for each of
// these columns.
DappInfoCompanion ServerDataManager::dappRow(const DappModelX &d, qint64 now)
{
    DappInfoCompanion row;
    row.set(&DappInfoData::url, d.url.value_or(QString()))
        .set(&DappInfoData::name, d.name.value_or(QString()))
        .set(&DappInfoData::logo, d.logo.value_or(QString()))
        .set(&DappInfoData::category, d.category.value_or(QString()))
        .set(&DappInfoData::describe, d.description.value_or(QString()))
        .set(&DappInfoData::sort, d.sort.value_or(0))
        .set(&DappInfoData::isHot, d.isHot.value_or(false))
        .set(&DappInfoData::hotSort, d.hotSort.value_or(0))
        .set(&DappInfoData::createdAt, now)
        .set(&DappInfoData::updatedAt, now);
    return row;
}

bool ServerDataManager::saveChainDatas(const QList<ChainData> &chains)
{
    // One clock reading for the batch gives all its rows the same creation and update time.
    const qint64 now = nowMs();
    QList<NetworkCompanion> rows;
    for (const ChainData &chain : chains) {
        if (std::optional<NetworkCompanion> row = networkRow(chain, now))
            rows.append(std::move(*row));
    }
    if (rows.isEmpty())
        return true;
    return bool(m_db.networks().batchInsertUpdateNetworkDatas(rows, false));
}

bool ServerDataManager::saveTokenDatas(const QString &chainType, const QString &chainId,
                                       const QList<ChainTokenData> &tokens)
{
    // Success here means there was nothing to store; stored tokens of the chain are not removed by
    // an empty list.
    if (tokens.isEmpty())
        return true;
    const qint64 now = nowMs();
    QList<TokenCompanion> rows;
    rows.reserve(tokens.size());
    for (const ChainTokenData &t : tokens)
        rows.append(tokenRow(chainType, chainId, t, now));
    return bool(m_db.tokens().batchInsertUpdateTokenDatas(rows));
}

bool ServerDataManager::updateBalanceDatas(const QString &address, const QList<BalanceInfo> &balances,
                                           const QString &chainType, const QString &chainId)
{
    if (balances.isEmpty())
        return true;
    // A failed read and a missing row both end here with false, before any update or event.
    const auto account = m_db.accounts().oneAccountByAddress(chainType, chainId, address);
    if (!account || !account.value()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("accountInfo is null. address: ") + address);
        return false;
    }
    QList<BalanceStore::BalanceUpdate> updates;
    for (const BalanceInfo &b : balances) {
        BalanceStore::BalanceUpdate u;
        // The key joins chain type, chain id, address and token address, so it must match the
        // stored rows part for part. The address is the one passed in, not the one of the row just
        // read. The coin's entry from AccountBook::refreshCoinBalances ends in "_native".
        u.uniqKey = chainType + u'_' + chainId + u'_' + address + u'_' + b.tokenAddress;
        u.balance = b.balance;
        u.symbol = b.symbol;
        // Only a price above 0 is passed on. With "0", unreadable or absent text the update
        // carries no price, so a missing quote is not presented as a worthless token.
        if (b.price) {
            const std::optional<double> price = readNumber(*b.price);
            if (price && *price > 0)
                u.usdPrice = price;
        }
        updates.append(u);
    }
    const Status written = m_db.balances().updateAddressBalances(updates);
    if (!written)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("update balance datas fail"), written.error());
    // Reached for a non-empty list with a known account; the earlier returns fire nothing.
    if (m_bus)
        m_bus->fire(AccountBalanceChangeEvent{chainType, chainId, address, false});
    return bool(written);
}

bool ServerDataManager::saveTransactionDatas(const QString &chainType, const QString &chainId,
                                             const QList<TransactionInfo> &records, bool replaceLocalRecords)
{
    if (records.isEmpty())
        return true;
    // Neither read is essential: if one fails, the records are still saved and the affected
    // symbols become "unknown".
    const auto network = m_db.networks().oneNetWorkByChain(chainType, chainId);
    const auto tokens = m_db.tokens().findTokenByChain(chainType, chainId);
    QHash<QString, TokenData> tokensByAddress;
    if (tokens) {
        // Lower case matches the lookup in transactionRow(), which lowers the record's token
        // address too. Of two tokens differing only in case, the later one wins.
        for (const TokenData &t : tokens.value())
            tokensByAddress.insert(t.address.toLower(), t);
    }
    const std::optional<NetworkData> networkRowValue = network ? network.value() : std::nullopt;
    const qint64 now = nowMs();
    QList<TransactionsCompanion> rows;
    QStringList hashes;
    QStringList keys;
    QStringList erc20Hashes;
    // Collects what the duplicate removal needs beside the rows. Example: a plain and an ERC-20
    // record of hash H give two rows and two keys, but H once in hashes and once in erc20Hashes.
    // Records without a hash are stored but take no part in the removal by hash.
    for (const TransactionInfo &r : records) {
        rows.append(transactionRow(chainType, chainId, r, networkRowValue, tokensByAddress, now));
        const QString hash = r.hash.toLower();
        if (!hash.isEmpty() && !hashes.contains(hash))
            hashes.append(hash);
        const QString key = transactionKey(r).toLower();
        if (!keys.contains(key))
            keys.append(key);
        if (r.type == u"erc20" && !hash.isEmpty() && !erc20Hashes.contains(hash))
            erc20Hashes.append(hash);
    }
    // Runs before the insert, with the incoming keys passed along so that rows already under them
    // can be told from duplicates. A failure is only logged: the new records are still written,
    // and that write alone decides the result.
    if (replaceLocalRecords && !hashes.isEmpty()) {
        const Result<qint64> dropped = m_db.transactions().deleteTransactionDuplicates(chainType, chainId, hashes, keys, erc20Hashes);
        if (!dropped)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("drop local transaction duplicates fail. e:"), dropped.error());
    }
    return bool(m_db.transactions().batchInsertUpdateTransactionsDatas(rows));
}

// Takes the same path as the token list, but without a chain, since DApp records are not bound to
// one.
bool ServerDataManager::saveLocalDapps(const QList<DappModelX> &dapps)
{
    if (dapps.isEmpty())
        return true;
    const qint64 now = nowMs();
    QList<DappInfoCompanion> rows;
    for (const DappModelX &d : dapps)
        rows.append(dappRow(d, now));
    return bool(m_db.dapps().batchInsertUpdateDappDatas(rows));
}

} // namespace qv::wallet
