// The named queries of the tokens.

#include "app/wallet/storage/db/token_store.h"

namespace qv::wallet {

using namespace walletsql;

Result<QList<TokenData>> TokenStore::findTokenByChain(const QString &chainType, const QString &chainid)
{
    // Hidden tokens are included, since show_status is not tested here; findTokenByChainAndBalance
    // is the query that leaves them out.
    return m_sql.select<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 ORDER BY sort DESC",
                                   {sqlText(chainType), sqlText(chainid)});
}

Result<std::optional<TokenData>> TokenStore::oneTokenByChainAddress(const QString &chainType, const QString &chainid,
                                                                    const QString &tokenAddress)
{
    return m_sql.selectOne<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 AND address = ?3",
                                      {sqlText(chainType), sqlText(chainid), sqlText(tokenAddress)});
}

Result<QList<TokenData>> TokenStore::findTokenByisMain(const QString &chainType, const QString &chainid)
{
    return m_sql.select<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 AND is_main = TRUE",
                                   {sqlText(chainType), sqlText(chainid)});
}

Result<QList<FindTokenByChainAndBalanceResult>> TokenStore::findTokenByChainAndBalance(const QString &accountAddress,
                                                                                       const QString &chainType,
                                                                                       const QString &chainid)
{
    // Prepared directly rather than through select because each row carries has_balance on top of
    // the token columns. The account test sits in ON, not WHERE: in WHERE it would drop the tokens
    // without a balance row. has_balance is 1 as soon as a row exists, even for a balance of zero.
    // Only t.* and the flag are selected, so no balance column can take the place of a token
    // column of the same name.
    qv::sqlite::Statement s = m_sql.connection().prepare(
        "SELECT t.*, CASE WHEN ab.id IS NULL THEN 0 ELSE 1 END AS has_balance FROM token AS t LEFT JOIN "
        "address_balance AS ab ON ab.chain_type = t.chain_type AND ab.chainid = t.chainid AND ab.token_address = "
        "t.address AND ab.account_address = ?1 WHERE t.chain_type = ?2 AND t.chainid = ?3 AND t.show_status = 1 "
        "ORDER BY t.sort DESC");
    if (!s.isValid())
        return fail(m_sql.error());
    s.bind(1, accountAddress).bind(2, chainType).bind(3, chainid);
    // The lookup by name is built once, before stepping, because the column positions are the same
    // for every row.
    const QHash<QString, int> columns = rowcodec::columnIndex(s);
    const int hasBalance = columns.value(QStringLiteral("has_balance"), -1);
    QList<FindTokenByChainAndBalanceResult> rows;
    qv::sqlite::Statement::Step step;
    while ((step = s.step()) == qv::sqlite::Statement::Step::Row)
        rows.append({rowcodec::readRow<TokenData>(s, columns), hasBalance >= 0 ? s.columnInt(hasBalance) : 0});
    // The loop ends both when the rows run out and on an error, so without this check a list cut
    // short would be returned as complete.
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(m_sql.error());
    return rows;
}

Result<qint64> TokenStore::updateTokenShowStatus(qint64 showStatus, const QString &chainType, const QString &chainid,
                                                 const QString &tokenAddress)
{
    // Any value other than 1 hides the token from findTokenByChainAndBalance, while the other
    // token queries still return it.
    return m_sql.change("UPDATE token SET show_status = ?1 WHERE chain_type = ?2 AND chainid = ?3 AND address = ?4",
                        {sqlInt(showStatus), sqlText(chainType), sqlText(chainid), sqlText(tokenAddress)});
}

Status TokenStore::batchInsertUpdateTokenDatas(const QList<TokenCompanion> &rows)
{
    return m_sql.upsertBatch(
        rows,
        [&](const TokenCompanion &row) {
            // show_status is not listed, so a token hidden through updateTokenShowStatus stays
            // hidden when its name, price or sort is refreshed.
            return m_sql.upsertRow(row, "chain_type, chainid, address",
                                   {"name", "symbol", "decimals", "coin_logo", "sort", "is_main", "usd_price"});
        },
        QStringLiteral("batch insert token datas fail. err:"));
}

} // namespace qv::wallet
