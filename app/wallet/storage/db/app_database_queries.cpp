// The named queries of the wallet database: fixed SQL texts with numbered,
// bound parameters.

#include "app/wallet/storage/db/app_database.h"

namespace qv::wallet {

namespace {
// Wraps text so that a braced parameter list is made of SqlValues; the position in the list is the
// parameter number, the first entry being ?1.
SqlValue t(const QString &v)
{
    return v;
}
// Integers travel as 64 bits, so ids and millisecond times keep their full range.
SqlValue i(qint64 v)
{
    return v;
}
// SQLite has no boolean type of its own, so a flag is bound as the integer 1 or 0, the same values
// that TRUE and FALSE stand for in the SQL texts.
SqlValue appDatabaseQueriesFlag(bool v)
{
    return qint64(v ? 1 : 0);
}
// An absent value becomes SQL NULL, which the symbol filters test with IS NULL. An optional that
// holds an empty string stays the text ''.
SqlValue optText(const std::optional<QString> &v)
{
    // Both branches are wrapped because the two sides of ?: need one common type.
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
// Fixed chain type for the queries here that take no chain type from the caller.
const SqlValue kAppDatabaseQueriesEvm = QStringLiteral("evm");
} // namespace

// --- account_address ------------------------------------------------------------

Result<QList<AccountAddressData>> AppDatabase::findAccountByChain(const QString &chainType, const QString &chainid)
{
    // The highest sort comes first; rows with an equal sort have no defined order among
    // themselves.
    return select<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 ORDER BY sort DESC",
        {t(chainType), t(chainid)});
}

Result<std::optional<AccountAddressData>> AppDatabase::oneAccountByAddress(const QString &chainType,
                                                                           const QString &chainid,
                                                                           const QString &address)
{
    // The address is compared as it is passed in, with no lower() on either side, so its spelling
    // has to match the stored one unless the column's collation ignores case.
    return selectOne<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND address = ?3",
        {t(chainType), t(chainid), t(address)});
}

Result<QList<AccountAddressData>> AppDatabase::findWalletsByChain(const QString &walletId, const QString &chainType,
                                                                  const QString &chainid)
{
    // Chain type and chainid are both needed beside the wallet id, because one wallet can hold
    // accounts on several networks.
    return select<AccountAddressData>("SELECT * FROM account_address WHERE wallet_id = ?1 AND chain_type = ?2 AND "
                                      "chainid = ?3 ORDER BY sort DESC",
                                      {t(walletId), t(chainType), t(chainid)});
}

Result<std::optional<AccountAddressData>> AppDatabase::oneAccountLatest()
{
    // Latest means the highest id, not a time column. An empty table yields no row.
    return selectOne<AccountAddressData>("SELECT * FROM account_address ORDER BY id DESC LIMIT 1", {});
}

Result<qint64> AppDatabase::countWalletAccount()
{
    // An aggregate without GROUP BY gives one row even for an empty table, so the count is then 0
    // rather than missing. It counts rows, not distinct addresses: one address stored for three
    // networks counts as 3.
    return selectCount("SELECT count(id) AS _c0 FROM account_address", {});
}

Result<qint64> AppDatabase::findAccountCountByChain(const QString &chainType, const QString &chainid)
{
    return selectCount("SELECT count(id) AS _c0 FROM account_address WHERE chain_type = ?1 AND chainid = ?2",
                       {t(chainType), t(chainid)});
}

Result<qint64> AppDatabase::updateAccountWalletIdByChain(const QString &walletId, qint64 type, const QString &address,
                                                         const QString &chainid, const QString &chainType)
{
    // Both columns change in one statement, so no reader sees the new wallet id with the old type.
    // SQLite counts the rows that matched, even if the values were already the same; 0 therefore
    // means that no such account exists.
    return change("UPDATE account_address SET wallet_id = ?1, type = ?2 WHERE address = ?3 AND chainid = ?4 AND "
                  "chain_type = ?5",
                  {t(walletId), i(type), t(address), t(chainid), t(chainType)});
}

Result<qint64> AppDatabase::updateAccountAssetHiddenByID(bool assetHidden, qint64 id)
{
    return change("UPDATE account_address SET asset_hidden = ?1 WHERE id = ?2", {appDatabaseQueriesFlag(assetHidden), i(id)});
}

Result<QList<AccountAddressData>> AppDatabase::findAccountAddressByAddress(const QString &address)
{
    // The chainid is left out on purpose of the filter's reach: an address stored for chainids 1
    // and 10 gives two rows. Their order is not defined.
    return select<AccountAddressData>("SELECT * FROM account_address WHERE chain_type = ?1 AND address = ?2",
                                      {kAppDatabaseQueriesEvm, t(address)});
}

Result<std::optional<AccountAddressData>> AppDatabase::oneAccountMaxWalletIndex(const QString &chainType,
                                                                                const QString &chainid,
                                                                                const QString &walletId)
{
    // Sorting by account_index and keeping one row gives the whole account with the largest index,
    // which a max() alone would not. SQLite sorts NULL lowest, so a row without an index comes
    // last. A wallet with no account on this network gives no row, which is different from index
    // 0.
    return selectOne<AccountAddressData>("SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND "
                                         "wallet_id = ?3 ORDER BY account_index DESC LIMIT 1",
                                         {t(chainType), t(chainid), t(walletId)});
}

Result<std::optional<AccountAddressData>> AppDatabase::oneAccountByAccountID(const QString &chainType,
                                                                             const QString &chainid,
                                                                             const QString &accountId)
{
    // Without the chain pair the same account_id could match rows of other networks.
    return selectOne<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND account_id = ?3",
        {t(chainType), t(chainid), t(accountId)});
}

Result<std::optional<AccountAddressData>> AppDatabase::oneAccountChainIdLatest(const QString &chainid,
                                                                               const QString &chainType)
{
    // The CASE ranks rows of the wanted network 0 and all others 1, and the id decides within a
    // rank. With ids 5 and 7 on the wanted network and 9 on another, 7 wins; if the first two are
    // gone, 9 is returned. So the result is empty only when the table is, and the caller must
    // check which network it got.
    return selectOne<AccountAddressData>("SELECT * FROM account_address ORDER BY CASE WHEN chainid = ?1 AND "
                                         "chain_type = ?2 THEN 0 ELSE 1 END, id DESC LIMIT 1",
                                         {t(chainid), t(chainType)});
}

Result<qint64> AppDatabase::deleteAccountByID(qint64 id)
{
    // The statement names only the account row. A wallet row that loses its last account this way
    // can be removed afterwards with deleteNotExistsWallet.
    return change("DELETE FROM account_address WHERE id = ?1", {i(id)});
}

Result<qint64> AppDatabase::updateAccountBackupStatusByChain(const QString &walletId, const QString &chainType,
                                                             const QString &chainid)
{
    // Marks all accounts of the wallet on this one network; the same wallet's rows on other
    // networks keep their state. The flag is only ever set here, not cleared.
    return change("UPDATE account_address SET is_backup = TRUE WHERE wallet_id = ?1 AND chain_type = ?2 AND "
                  "chainid = ?3",
                  {t(walletId), t(chainType), t(chainid)});
}

Result<qint64> AppDatabase::updateAccountBackupStatusByID(qint64 id)
{
    // Marks a single account, leaving the other accounts of its wallet as they are.
    return change("UPDATE account_address SET is_backup = TRUE WHERE id = ?1", {i(id)});
}

Result<qint64> AppDatabase::updateAccountNameByID(const QString &name, qint64 id)
{
    return change("UPDATE account_address SET name = ?1 WHERE id = ?2", {t(name), i(id)});
}

// --- wallet ------------------------------------------------------------------------

Result<std::optional<WalletData>> AppDatabase::oneWalletByChain(const QString &walletId, const QString &chainType,
                                                                const QString &chainid)
{
    // A wallet is looked up by id and network together, so the same wallet_id may have a separate
    // row for each network.
    return selectOne<WalletData>("SELECT * FROM wallet WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3",
                                 {t(walletId), t(chainType), t(chainid)});
}

Result<qint64> AppDatabase::deleteNotExistsWallet(const QString &walletId, const QString &chainType,
                                                  const QString &chainid)
{
    // The check and the delete are one statement, so no account can be added between them. ?1 to
    // ?3 appear twice but are bound once. It has to run after the accounts are deleted: while one
    // is left on this network it removes nothing and gives 0, the same number as for a wallet that
    // does not exist.
    return change("DELETE FROM wallet WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3 AND NOT EXISTS "
                  "(SELECT 1 FROM account_address WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3)",
                  {t(walletId), t(chainType), t(chainid)});
}

// --- network -----------------------------------------------------------------------

Result<std::optional<NetworkData>> AppDatabase::oneNetWorkByChain(const QString &chainType, const QString &chainid)
{
    return selectOne<NetworkData>("SELECT * FROM network WHERE chain_type = ?1 AND chainid = ?2",
                                  {t(chainType), t(chainid)});
}

Result<QList<NetworkData>> AppDatabase::findNetWorkByChainType()
{
    // Takes no argument: the chain type is the fixed one above. Hidden networks are included and
    // the order is not defined.
    return select<NetworkData>("SELECT * FROM network WHERE chain_type = ?1", {kAppDatabaseQueriesEvm});
}

Result<QList<NetworkData>> AppDatabase::allNetWork()
{
    return select<NetworkData>("SELECT * FROM network", {});
}

Result<QList<NetworkData>> AppDatabase::findChainByAccountExists()
{
    // EXISTS only asks whether an account is there, so a network with three accounts still appears
    // once; a plain join would repeat it three times. Both chain columns must agree, since a
    // chainid alone need not be unique across chain types.
    return select<NetworkData>("SELECT DISTINCT n.* FROM network AS n WHERE EXISTS (SELECT 1 AS _c0 FROM "
                               "account_address AS a WHERE a.chain_type = n.chain_type AND a.chainid = n.chainid)",
                               {});
}

Result<QList<NetworkData>> AppDatabase::findChainShowDatas()
{
    // Only the exact value 1 is shown; NULL or another number leaves the network out.
    return select<NetworkData>("SELECT * FROM network WHERE show_status = 1 ORDER BY sort DESC", {});
}

Result<qint64> AppDatabase::deleteNetWorkByChain(const QString &chainid)
{
    // With the chain type fixed, a network of another type that has the same chainid is kept.
    return change("DELETE FROM network WHERE chain_type = ?1 AND chainid = ?2", {kAppDatabaseQueriesEvm, t(chainid)});
}

// --- token -------------------------------------------------------------------------

Result<QList<TokenData>> AppDatabase::findTokenByChain(const QString &chainType, const QString &chainid)
{
    // Does not look at show_status, so hidden tokens are returned too; findTokenByChainAndBalance
    // is the query that leaves them out.
    return select<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 ORDER BY sort DESC",
                             {t(chainType), t(chainid)});
}

Result<std::optional<TokenData>> AppDatabase::oneTokenByChainAddress(const QString &chainType, const QString &chainid,
                                                                     const QString &tokenAddress)
{
    return selectOne<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 AND address = ?3",
                                {t(chainType), t(chainid), t(tokenAddress)});
}

Result<QList<TokenData>> AppDatabase::findTokenByisMain(const QString &chainType, const QString &chainid)
{
    // TRUE is the integer 1 here, so the column has to hold exactly 1. The result is a list
    // because the query does not limit how many tokens carry the mark.
    return select<TokenData>("SELECT * FROM token WHERE chain_type = ?1 AND chainid = ?2 AND is_main = TRUE",
                             {t(chainType), t(chainid)});
}

Result<QList<FindTokenByChainAndBalanceResult>> AppDatabase::findTokenByChainAndBalance(const QString &accountAddress,
                                                                                        const QString &chainType,
                                                                                        const QString &chainid)
{
    // Prepared by hand because each row carries has_balance besides the token's own columns. The
    // account condition belongs in ON: moved to WHERE, it would drop the tokens without a balance
    // row, which the LEFT JOIN keeps with a NULL ab.id and so with has_balance 0. The flag tells
    // that a balance row exists, not that the amount is above zero.
    qv::sqlite::Statement s = m_db.prepare(
        "SELECT t.*, CASE WHEN ab.id IS NULL THEN 0 ELSE 1 END AS has_balance FROM token AS t LEFT JOIN "
        "address_balance AS ab ON ab.chain_type = t.chain_type AND ab.chainid = t.chainid AND ab.token_address = "
        "t.address AND ab.account_address = ?1 WHERE t.chain_type = ?2 AND t.chainid = ?3 AND t.show_status = 1 "
        "ORDER BY t.sort DESC");
    // A failed prepare leaves nothing to bind or step, so it ends here with the connection's last
    // error.
    if (!s.isValid())
        return fail(error());
    // The account is ?1 because the join uses it first; the chain pair follows as ?2 and ?3,
    // unlike the order in most queries here.
    s.bind(1, accountAddress).bind(2, chainType).bind(3, chainid);
    // The name-to-position map is built once before the loop, so reading does not depend on the
    // order of the table's columns.
    const QHash<QString, int> columns = rowcodec::columnIndex(s);
    // The -1 marks a missing column, which the loop turns into 0 instead of reading an invalid
    // position.
    const int hasBalance = columns.value(QStringLiteral("has_balance"), -1);
    QList<FindTokenByChainAndBalanceResult> rows;
    // Declared outside the loop because its last value tells a normal end from a failure.
    qv::sqlite::Statement::Step step;
    while ((step = s.step()) == qv::sqlite::Statement::Step::Row)
        rows.append({rowcodec::readRow<TokenData>(s, columns), hasBalance >= 0 ? s.columnInt(hasBalance) : 0});
    // A failure midway drops the rows read so far, so a caller never takes a partial list for a
    // full one.
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(error());
    return rows;
}

Result<qint64> AppDatabase::updateTokenShowStatus(qint64 showStatus, const QString &chainType, const QString &chainid,
                                                  const QString &tokenAddress)
{
    // The number is stored as given. findTokenByChainAndBalance shows only tokens with 1, so any
    // other value hides the token there.
    return change("UPDATE token SET show_status = ?1 WHERE chain_type = ?2 AND chainid = ?3 AND address = ?4",
                  {i(showStatus), t(chainType), t(chainid), t(tokenAddress)});
}

// --- address_balance -----------------------------------------------------------------

Result<QList<AddressBalanceData>> AppDatabase::findBalanceByChainCoin(const QString &chainType, const QString &chainid,
                                                                      const QStringList &accountAddresses)
{
    // One numbered placeholder per address, from ?3 on; an empty list matches nothing.
    std::string marks;
    // The two chain values go in first, which is why the addresses start at ?3.
    std::vector<SqlValue> params{t(chainType), t(chainid)};
    for (const QString &address : accountAddresses) {
        // The size is still 2 on the first turn, so no comma is put before the first mark.
        if (params.size() > 2)
            marks += ", ";
        // The push has to come before the mark is written, because the new size is the parameter's
        // number: two addresses give "?3, ?4".
        params.push_back(address);
        marks += "?" + std::to_string(params.size());
    }
    // Only the marks are joined into the text; the addresses stay bound values. The last condition
    // keeps the coin's own row and leaves out token balances. SQLite accepts an empty IN list, so
    // no addresses is not a syntax error.
    const std::string sql = "SELECT * FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND "
                            "account_address IN ("
                            + marks + ") AND token_address = 'native'";
    return select<AddressBalanceData>(sql.c_str(), params);
}

Result<QList<AddressBalanceData>> AppDatabase::findBalanceByChainAddress(const QString &chainType,
                                                                         const QString &chainid,
                                                                         const QString &accountAddress)
{
    // Returns all balance rows of the account on this network, the 'native' one among them.
    return select<AddressBalanceData>(
        "SELECT * FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3",
        {t(chainType), t(chainid), t(accountAddress)});
}

Result<qint64> AppDatabase::deleteBalanceByChainAndToken(const QString &chainType, const QString &chainid,
                                                         const QString &accountAddress, const QString &tokenAddress)
{
    // Removes the balance of one token; pass 'native' to remove that of the coin.
    return change("DELETE FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3 AND "
                  "token_address = ?4",
                  {t(chainType), t(chainid), t(accountAddress), t(tokenAddress)});
}

Result<qint64> AppDatabase::deleteBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                                        const QString &accountAddress)
{
    // Without a token condition this clears the coin and all tokens of the account on this
    // network.
    return change("DELETE FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3",
                  {t(chainType), t(chainid), t(accountAddress)});
}

// --- transactions ----------------------------------------------------------------------

Result<QList<Transaction>> AppDatabase::findPendingTransaction(const QString &chainType, const QString &chainid,
                                                               const QString &fromAddress)
{
    // Pending is the text '-1', so the status is compared as a string. There is no paging: all
    // pending rows come back, newest first.
    return select<Transaction>("SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = "
                               "?3 AND status = '-1' ORDER BY timestamp DESC",
                               {t(chainType), t(chainid), t(fromAddress)});
}

Result<QList<Transaction>> AppDatabase::findOtherTransaction(const QString &chainType, const QString &chainid,
                                                             const QString &fromAddress, qint64 limit, qint64 offset)
{
    // Keeps what findTransactionByChainFrom leaves out, the types other than 'erc20' and 'native'.
    // A NULL type satisfies neither comparison and is not returned. Limit 20 with offset 40 gives
    // rows 41 to 60; a negative limit means no limit in SQLite.
    return select<Transaction>("SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = "
                               "?3 AND tx_type != 'erc20' AND tx_type != 'native' ORDER BY timestamp DESC LIMIT ?4 "
                               "OFFSET ?5",
                               {t(chainType), t(chainid), t(fromAddress), i(limit), i(offset)});
}

Result<QList<Transaction>> AppDatabase::findTransactionByChainTo(const QString &chainType, const QString &chainid,
                                                                 const QString &toAddress,
                                                                 const std::optional<QString> &symbol, qint64 limit,
                                                                 qint64 offset)
{
    // A NULL or empty ?4 switches the symbol filter off; otherwise the symbol must be equal. The
    // parentheses keep the ORs from undoing the chain and address conditions, as AND binds
    // tighter. All transaction types are included.
    return select<Transaction>("SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND to_address = ?3 "
                               "AND(?4 IS NULL OR ?4 = '' OR symbol = ?4)ORDER BY timestamp DESC LIMIT ?5 OFFSET ?6",
                               {t(chainType), t(chainid), t(toAddress), optText(symbol), i(limit), i(offset)});
}

Result<QList<Transaction>> AppDatabase::findTransactionByChainFrom(const QString &chainType, const QString &chainid,
                                                                   const QString &fromAddress,
                                                                   const std::optional<QString> &symbol, qint64 limit,
                                                                   qint64 offset)
{
    // Same optional symbol filter, but limited to plain transfers, so other calls sent from this
    // address do not use up places on a page.
    return select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND from_address = ?3 AND(?4 IS NULL OR "
        "?4 = '' OR symbol = ?4)AND(tx_type = 'erc20' OR tx_type = 'native')ORDER BY timestamp DESC LIMIT ?5 OFFSET "
        "?6",
        {t(chainType), t(chainid), t(fromAddress), optText(symbol), i(limit), i(offset)});
}

Result<QList<Transaction>> AppDatabase::findTransactionByChainAddress(const QString &chainType, const QString &chainid,
                                                                      const QString &address,
                                                                      const std::optional<QString> &symbol,
                                                                      bool includeOthers, qint64 limit, qint64 offset)
{
    // The address may be on either side, and a transfer to oneself is one row, listed once. With
    // symbol "ABC" and the flag set, an 'erc20' row of "XYZ" is left out, while a row of a type
    // other than the two transfer types passes whatever its symbol. With the flag 0 that last
    // branch is always false. Without a symbol the flag changes nothing, since all rows pass
    // already.
    return select<Transaction>(
        "SELECT * FROM transactions WHERE chain_type = ?1 AND chainid = ?2 AND(from_address = ?3 OR to_address = "
        "?3)AND(?4 IS NULL OR ?4 = '' OR symbol = ?4 OR(?5 AND tx_type != 'erc20' AND tx_type != 'native'))ORDER BY "
        "timestamp DESC LIMIT ?6 OFFSET ?7",
        {t(chainType), t(chainid), t(address), optText(symbol), appDatabaseQueriesFlag(includeOthers), i(limit), i(offset)});
}

// --- dapp_info -----------------------------------------------------------------------------

Result<QList<DappInfoData>> AppDatabase::findAllDapps()
{
    // Ascending: the lowest sort comes first, the reverse of the account, network and token lists.
    return select<DappInfoData>("SELECT * FROM dapp_info ORDER BY sort ASC", {});
}

Result<std::optional<DappInfoData>> AppDatabase::findDappByUrl(const QString &url)
{
    // The whole url is compared, so a different path or a trailing slash is another entry.
    return selectOne<DappInfoData>("SELECT * FROM dapp_info WHERE url = ?1", {t(url)});
}

Result<qint64> AppDatabase::updateDapp(bool isFavorite, const QString &url)
{
    // Leaves updated_at alone, unlike updateDappSearchStatus. A url that is not stored gives 0 and
    // adds no row.
    return change("UPDATE dapp_info SET is_favorite = ?1 WHERE url = ?2", {appDatabaseQueriesFlag(isFavorite), t(url)});
}

Result<qint64> AppDatabase::updateDappSearchStatus(bool isSearched, qint64 updatedAt, const QString &url)
{
    // The caller supplies the time, so flag and time are written together from one value.
    return change("UPDATE dapp_info SET is_searched = ?1, updated_at = ?2 WHERE url = ?3",
                  {appDatabaseQueriesFlag(isSearched), i(updatedAt), t(url)});
}

} // namespace qv::wallet
