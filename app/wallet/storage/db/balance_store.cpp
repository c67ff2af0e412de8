// The named queries of the balances.

#include "app/wallet/storage/db/balance_store.h"

namespace qv::wallet {

using namespace walletsql;

Result<QList<AddressBalanceData>> BalanceStore::findBalanceByChainCoin(const QString &chainType, const QString &chainid,
                                                                       const QStringList &accountAddresses)
{
    // One numbered placeholder per address, from ?3 on; an empty list matches nothing.
    std::string marks;
    // These two entries take ?1 and ?2, and the loop below relies on their being there before it
    // numbers the addresses.
    std::vector<SqlValue> params{sqlText(chainType), sqlText(chainid)};
    for (const QString &address : accountAddresses) {
        // Anything beyond the two chain values means that an address was already added, so a comma
        // is due.
        if (params.size() > 2)
            marks += ", ";
        params.push_back(address);
        // Numbered after the push: the first address makes the size 3 and gets ?3.
        marks += "?" + std::to_string(params.size());
    }
    const std::string sql = "SELECT * FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND "
                            "account_address IN ("
                            + marks + ") AND token_address = 'native'";
    // The text is a named local, so the pointer stays valid for the whole call.
    return m_sql.select<AddressBalanceData>(sql.c_str(), params);
}

Result<QList<AddressBalanceData>> BalanceStore::findBalanceByChainAddress(const QString &chainType,
                                                                          const QString &chainid,
                                                                          const QString &accountAddress)
{
    return m_sql.select<AddressBalanceData>(
        "SELECT * FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3",
        {sqlText(chainType), sqlText(chainid), sqlText(accountAddress)});
}

Result<qint64> BalanceStore::deleteBalanceByChainAndToken(const QString &chainType, const QString &chainid,
                                                          const QString &accountAddress, const QString &tokenAddress)
{
    // All four columns are needed to reach one token's balance; with fewer, balances of other
    // tokens or networks would go too.
    return m_sql.change(
        "DELETE FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3 AND "
        "token_address = ?4",
        {sqlText(chainType), sqlText(chainid), sqlText(accountAddress), sqlText(tokenAddress)});
}

Result<qint64> BalanceStore::deleteBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                                         const QString &accountAddress)
{
    return m_sql.change("DELETE FROM address_balance WHERE chain_type = ?1 AND chainid = ?2 AND account_address = ?3",
                        {sqlText(chainType), sqlText(chainid), sqlText(accountAddress)});
}

Status BalanceStore::updateAddressBalances(const QList<BalanceUpdate> &updates)
{
    // Taken once before the loop, so all rows of a batch carry the same updated_at.
    const qint64 now = walletsql::nowMs();
    return m_sql.inTransaction(
        [&]() -> Status {
            // The first failing update returns its error and ends the batch, and the rows already
            // written are rolled back with it. An empty list runs no update and succeeds.
            for (const BalanceUpdate &u : updates) {
                // A missing price is passed as NULL, not as 0, because the CASE below tells the
                // two apart.
                const SqlValue price = u.usdPrice ? SqlValue(*u.usdPrice) : SqlValue(nullptr);
                // With 2.5 stored, a NULL price leaves 2.5 and a price of 3 replaces it; balance,
                // symbol and time are written in both cases. This only updates: a uniq_key without
                // a row changes nothing and is no error.
                if (Status done = m_sql.run("UPDATE \"address_balance\" SET \"balance\" = ?1, \"symbol\" = ?2, "
                                            "\"usd_price\" = CASE WHEN ?3 IS NULL THEN \"usd_price\" ELSE ?3 END, "
                                            "\"updated_at\" = ?4 WHERE \"uniq_key\" = ?5",
                                            {u.balance, u.symbol, price, now, u.uniqKey});
                    !done)
                    return done;
            }
            return {};
        },
        QStringLiteral("update balance datas fail. err:"));
}

} // namespace qv::wallet
