// The named queries of the transaction records (newest first).

#include "app/wallet/storage/db/transaction_store.h"

namespace qv::wallet {

using namespace walletsql;

Result<QList<Transaction>> TransactionStore::findPendingTransaction(const QString &chainType, const QString &chainid,
                                                                    const QString &fromAddress)
{
    // Status -1 is the pending state that markNotSent moves to -2, after which the row no longer
    // appears here.
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = "
        "?3 AND status = '-1' ORDER BY timestamp DESC",
        {sqlText(chainType), sqlText(chainid), sqlText(fromAddress)});
}

Result<QList<Transaction>> TransactionStore::findNotSentTransaction(const QString &chainType, const QString &chainid,
                                                                    const QString &fromAddress)
{
    // Both the status and the mark must match, so a row with status -2 but another value in
    // confirmed is not listed.
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = ?3 AND status = -2 "
        "AND confirmed = ?4 ORDER BY timestamp DESC",
        {sqlText(chainType), sqlText(chainid), sqlText(fromAddress), sqlText(QString(kNotSentMark))});
}

Result<qint64> TransactionStore::markNotSent(const QString &chainType, const QString &chainid, const QString &hash)
{
    // Only rows still at status -1 change, so a transaction that has already settled keeps its
    // status and a second call gives 0. The numbered placeholders let ?4 and ?5 stand before ?1 in
    // the text while the values stay in numeric order. Both sides of the hash test are lowered, so
    // 0xAB finds a row stored as 0xab.
    return m_sql.change("UPDATE transactions SET status = -2, confirmed = ?4, updated_at = ?5 WHERE chain_type = ?1 "
                        "AND chainid = ?2 AND lower(hash) = lower(?3) AND status = -1",
                        {sqlText(chainType), sqlText(chainid), sqlText(hash), sqlText(QString(kNotSentMark)),
                         sqlInt(nowMs())});
}

Result<qint64> TransactionStore::clearNotSent(const QString &chainType, const QString &chainid, const QString &hash)
{
    // Leaves status alone and removes only the mark. This needs its own statement because
    // batchInsertUpdateTransactionsDatas overwrites status but not confirmed, so the mark would
    // otherwise outlive the new status.
    return m_sql.change("UPDATE transactions SET confirmed = '', updated_at = ?5 WHERE chain_type = ?1 AND chainid = "
                        "?2 AND lower(hash) = lower(?3) AND confirmed = ?4",
                        {sqlText(chainType), sqlText(chainid), sqlText(hash), sqlText(QString(kNotSentMark)),
                         sqlInt(nowMs())});
}

Result<QList<Transaction>> TransactionStore::findOtherTransaction(const QString &chainType, const QString &chainid,
                                                                  const QString &fromAddress, qint64 limit,
                                                                  qint64 offset)
{
    // The complement of findTransactionByChainFrom, which lists only erc20 and native. A NULL
    // tx_type fails both comparisons, so such a row is not returned. A limit of 20 with an offset
    // of 40 gives the 41st to 60th newest rows.
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = "
        "?3 AND tx_type != 'erc20' AND tx_type != 'native' ORDER BY timestamp DESC LIMIT ?4 "
        "OFFSET ?5",
        {sqlText(chainType), sqlText(chainid), sqlText(fromAddress), sqlInt(limit), sqlInt(offset)});
}

Result<QList<Transaction>> TransactionStore::findTransactionByChainTo(const QString &chainType, const QString &chainid,
                                                                      const QString &toAddress,
                                                                      const std::optional<QString> &symbol,
                                                                      qint64 limit, qint64 offset)
{
    // A symbol that is NULL or empty switches the filter off. ?4 is used three times but bound
    // once, so limit and offset follow as ?5 and ?6. Unlike the query by sender, this one does not
    // restrict tx_type.
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND to_address = ?3 "
        "AND(?4 IS NULL OR ?4 = '' OR symbol = ?4)ORDER BY timestamp DESC LIMIT ?5 OFFSET ?6",
        {sqlText(chainType), sqlText(chainid), sqlText(toAddress), sqlOptText(symbol), sqlInt(limit), sqlInt(offset)});
}

Result<QList<Transaction>> TransactionStore::findTransactionByChainFrom(const QString &chainType,
                                                                        const QString &chainid,
                                                                        const QString &fromAddress,
                                                                        const std::optional<QString> &symbol,
                                                                        qint64 limit, qint64 offset)
{
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = ?3 AND(?4 IS NULL OR "
        "?4 = '' OR symbol = ?4)AND(tx_type = 'erc20' OR tx_type = 'native')ORDER BY timestamp DESC LIMIT ?5 OFFSET "
        "?6",
        {sqlText(chainType), sqlText(chainid), sqlText(fromAddress), sqlOptText(symbol), sqlInt(limit),
         sqlInt(offset)});
}

Result<QList<Transaction>> TransactionStore::findTransactionByChainAddress(
    const QString &chainType, const QString &chainid, const QString &address, const std::optional<QString> &symbol,
    bool includeOthers, qint64 limit, qint64 offset)
{
    // A transfer from the address to itself is one row and appears once. includeOthers matters
    // only when a symbol is given: with symbol ETH and the flag set, the result holds the ETH rows
    // plus those of types other than erc20 and native, whatever their symbol. Without a symbol,
    // all types match anyway.
    return m_sql.select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND(from_address = ?3 OR to_address = "
        "?3)AND(?4 IS NULL OR ?4 = '' OR symbol = ?4 OR(?5 AND tx_type != 'erc20' AND tx_type != 'native'))ORDER BY "
        "timestamp DESC LIMIT ?6 OFFSET ?7",
        {sqlText(chainType), sqlText(chainid), sqlText(address), sqlOptText(symbol), sqlFlag(includeOthers),
         sqlInt(limit), sqlInt(offset)});
}

Status TransactionStore::batchInsertUpdateTransactionsDatas(const QList<TransactionsCompanion> &rows)
{
    return m_sql.upsertBatch(
        rows,
        [&](const TransactionsCompanion &row) {
            // The addresses, hash, tx_type and confirmed of a stored row are not listed and so
            // stay as first written.
            return m_sql.upsertRow(
                row, "uniq_key",
                {"block_number", "amount", "symbol", "note", "status", "timestamp", "transaction_fee"});
        },
        QStringLiteral("batch insert transactions datas fail. err:"));
}

Result<QList<Transaction>> TransactionStore::findErc20ByHashes(const QString &chainType, const QString &chainid,
                                                               const QStringList &hashes)
{
    // The chain values must go in first, as they are ?1 and ?2; sqlPlaceholders then adds the
    // hashes behind them. Only the column is lowered in the query, so an upper-case entry in
    // hashes would match nothing.
    std::vector<SqlValue> params{sqlText(chainType), sqlText(chainid)};
    const std::string sql = "SELECT * FROM \"transactions\" WHERE \"chain_type\" = ?1 AND \"chainid\" = ?2 "
                            "AND \"tx_type\" = 'erc20' AND lower(\"hash\") IN ("
                            + sqlPlaceholders(hashes, params) + ")";
    return m_sql.select<Transaction>(sql.c_str(), params);
}

Result<qint64> TransactionStore::deleteTransactionDuplicates(const QString &chainType, const QString &chainid,
                                                             const QStringList &hashes, const QStringList &keepKeys,
                                                             const QStringList &erc20Hashes)
{
    // With no hashes there is nothing to delete, so the database is not touched.
    if (hashes.isEmpty())
        return qint64(0);
    std::vector<SqlValue> params{chainType, chainid};
    std::string sql
        = "DELETE FROM \"transactions\" WHERE \"chain_type\" = ?1 AND \"chainid\" = ?2 AND lower(\"hash\") IN (";
    sql += sqlPlaceholders(hashes, params) + ")";
    // An empty keep list drops the whole condition, so no key is protected. A NULL uniq_key is
    // read as '' because NULL NOT IN (...) is never true and would keep the row from being
    // deleted.
    if (!keepKeys.isEmpty())
        sql += " AND lower(coalesce(\"uniq_key\", '')) NOT IN (" + sqlPlaceholders(keepKeys, params) + ")";
    // The brackets hold the OR together; without them its second half would escape the chain and
    // keepKeys conditions. For hashes a and b with erc20Hashes holding only a, the non-erc20 rows
    // of both can go, but erc20 rows only for a. If erc20Hashes is empty, no erc20 row is deleted.
    sql += " AND (\"tx_type\" <> 'erc20'";
    if (!erc20Hashes.isEmpty())
        sql += " OR lower(\"hash\") IN (" + sqlPlaceholders(erc20Hashes, params) + ")";
    sql += ")";
    return m_sql.change(sql, params);
}

} // namespace qv::wallet
