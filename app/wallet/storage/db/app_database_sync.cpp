/*
 * Writes a batch of balances and removes duplicate transactions over the one connection. The
 * balance batch is one transaction: the first failure stops the loop, skips the commit and is
 * logged. The removal is a single DELETE whose lists come from one helper that adds the values to
 * the parameters while it writes their numbers.
 */
#include "app/wallet/storage/db/app_database.h"

#include <QDateTime>

namespace qv::wallet {

namespace {

// "?<first>, ?<first + 1>, ..." for `count` values, appended to `params`.
std::string placeholders(const QStringList &values, std::vector<SqlValue> &params)
{
    std::string marks;
    for (const QString &v : values) {
        if (!marks.empty())
            marks += ", ";
        params.emplace_back(v);
        // The size after the push is the number, so later lists continue the count: after two
        // parameters the first mark is ?3.
        marks += "?" + std::to_string(params.size());
    }
    return marks;
}

} // namespace

Status AppDatabase::updateAddressBalances(const QList<BalanceUpdate> &updates)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? Status() : Status(fail(error()));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const BalanceUpdate &u : updates) {
        if (!done)
            break;
        const SqlValue price = u.usdPrice ? SqlValue(*u.usdPrice) : SqlValue(nullptr);
        // A NULL price keeps the stored one.
        done = run("UPDATE \"address_balance\" SET \"balance\" = ?1, \"symbol\" = ?2, "
                   "\"usd_price\" = CASE WHEN ?3 IS NULL THEN \"usd_price\" ELSE ?3 END, \"updated_at\" = ?4 "
                   "WHERE \"uniq_key\" = ?5",
                   {u.balance, u.symbol, price, now, u.uniqKey});
    }
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(QStringLiteral("update balance datas fail. err:") + done.error());
    return done;
}

Result<qint64> AppDatabase::deleteTransactionDuplicates(const QString &chainType, const QString &chainid,
                                                       const QStringList &hashes, const QStringList &keepKeys,
                                                       const QStringList &erc20Hashes)
{
    if (hashes.isEmpty())
        return qint64(0);
    // Hashes and keys must arrive in lower case, since only the columns are lowered.
    std::vector<SqlValue> params{chainType, chainid};
    std::string sql = "DELETE FROM \"transactions\" WHERE \"chain_type\" = ?1 AND \"chainid\" = ?2 AND lower(\"hash\") IN (";
    sql += placeholders(hashes, params) + ")";
    // Without coalesce a NULL key would make NOT IN unknown and keep the row.
    if (!keepKeys.isEmpty())
        sql += " AND lower(coalesce(\"uniq_key\", '')) NOT IN (" + placeholders(keepKeys, params) + ")";
    // An 'erc20' row goes only if its hash is also in erc20Hashes.
    sql += " AND (\"tx_type\" <> 'erc20'";
    if (!erc20Hashes.isEmpty())
        sql += " OR lower(\"hash\") IN (" + placeholders(erc20Hashes, params) + ")";
    sql += ")";
    if (Status s = run(sql, params); !s)
        return fail(s.error());
    return qint64(m_db.changes());
}

} // namespace qv::wallet
