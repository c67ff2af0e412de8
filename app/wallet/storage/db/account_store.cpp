// The named queries of the wallets and accounts: fixed SQL texts with numbered,
// bound parameters.

#include "app/wallet/storage/db/account_store.h"

#include "app/wallet/storage/db/balance_store.h"

namespace qv::wallet {

using namespace walletsql;

// The filter uses the two columns of idx_chain. Higher sort values come first, and rows with equal
// sort have no fixed order among themselves.
Result<QList<AccountAddressData>> AccountStore::findAccountByChain(const QString &chainType, const QString &chainid)
{
    return m_sql.select<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 ORDER BY sort DESC",
        {sqlText(chainType), sqlText(chainid)});
}

// SQLite compares text with = case-sensitively unless the column declares another collation, so
// the address has to be spelled as it was stored.
Result<std::optional<AccountAddressData>> AccountStore::oneAccountByAddress(const QString &chainType,
                                                                            const QString &chainid,
                                                                            const QString &address)
{
    return m_sql.selectOne<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND address = ?3",
        {sqlText(chainType), sqlText(chainid), sqlText(address)});
}

// The order is that of findAccountByChain, narrowed to one wallet: asked for a wallet on evm/56,
// it leaves out the same wallet's accounts on evm/1.
Result<QList<AccountAddressData>> AccountStore::findWalletsByChain(const QString &walletId, const QString &chainType,
                                                                   const QString &chainid)
{
    return m_sql.select<AccountAddressData>(
        "SELECT * FROM account_address WHERE wallet_id = ?1 AND chain_type = ?2 AND "
        "chainid = ?3 ORDER BY sort DESC",
        {sqlText(walletId), sqlText(chainType), sqlText(chainid)});
}

// Latest means the highest id over all chains and wallets; no time column is consulted.
Result<std::optional<AccountAddressData>> AccountStore::oneAccountLatest()
{
    return m_sql.selectOne<AccountAddressData>("SELECT * FROM account_address ORDER BY id DESC LIMIT 1", {});
}

// Counts rows, not distinct accounts: an account_id stored for three chains counts three times.
Result<qint64> AccountStore::countWalletAccount()
{
    return m_sql.selectCount("SELECT count(id) AS _c0 FROM account_address", {});
}

Result<qint64> AccountStore::findAccountCountByChain(const QString &chainType, const QString &chainid)
{
    return m_sql.selectCount("SELECT count(id) AS _c0 FROM account_address WHERE chain_type = ?1 AND chainid = ?2",
                             {sqlText(chainType), sqlText(chainid)});
}

// Here chainid comes before chainType, the reverse of most methods of this class. Both are
// strings, so swapped arguments still compile but look for the wrong chain.
Result<qint64> AccountStore::updateAccountWalletIdByChain(const QString &walletId, qint64 type, const QString &address,
                                                          const QString &chainid, const QString &chainType)
{
    return m_sql.change("UPDATE account_address SET wallet_id = ?1, type = ?2 WHERE address = ?3 AND chainid = ?4 AND "
                        "chain_type = ?5",
                        {sqlText(walletId), sqlInt(type), sqlText(address), sqlText(chainid), sqlText(chainType)});
}

// Touches one row only. The same account on another chain has a row of its own and keeps its own
// flag.
Result<qint64> AccountStore::updateAccountAssetHiddenByID(bool assetHidden, qint64 id)
{
    return m_sql.change("UPDATE account_address SET asset_hidden = ?1 WHERE id = ?2",
                        {sqlFlag(assetHidden), sqlInt(id)});
}

// The chain type is fixed to kSqlEvm and chainid is left open, so an address stored for chains 1
// and 56 gives both rows, in no guaranteed order.
Result<QList<AccountAddressData>> AccountStore::findAccountAddressByAddress(const QString &address)
{
    return m_sql.select<AccountAddressData>("SELECT * FROM account_address WHERE chain_type = ?1 AND address = ?2",
                                            {kSqlEvm, sqlText(address)});
}

// Sorting downwards with LIMIT 1 gives the whole row of the highest index, where max() would give
// just the number. Indexes 0, 1 and 4 yield the row with 4; gaps are not noticed.
Result<std::optional<AccountAddressData>> AccountStore::oneAccountMaxWalletIndex(const QString &chainType,
                                                                                 const QString &chainid,
                                                                                 const QString &walletId)
{
    return m_sql.selectOne<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND "
        "wallet_id = ?3 ORDER BY account_index DESC LIMIT 1",
        {sqlText(chainType), sqlText(chainid), sqlText(walletId)});
}

// These three columns form the unique index uidx_account_chain, so at most one row can match.
Result<std::optional<AccountAddressData>> AccountStore::oneAccountByAccountID(const QString &chainType,
                                                                              const QString &chainid,
                                                                              const QString &accountId)
{
    return m_sql.selectOne<AccountAddressData>(
        "SELECT * FROM account_address WHERE chain_type = ?1 AND chainid = ?2 AND account_id = ?3",
        {sqlText(chainType), sqlText(chainid), sqlText(accountId)});
}

// Prefers a chain without filtering by it: CASE gives its rows 0 and all others 1, and within each
// group the highest id comes first. With id 3 on chain 56 and ids 7 and 9 on chain 1, asking for
// 56 gives 3, while asking for 5216 falls back to 9. Only an empty table has no match. Note that
// chainid is the first argument here.
Result<std::optional<AccountAddressData>> AccountStore::oneAccountChainIdLatest(const QString &chainid,
                                                                                const QString &chainType)
{
    return m_sql.selectOne<AccountAddressData>("SELECT * FROM account_address ORDER BY CASE WHEN chainid = ?1 AND "
                                               "chain_type = ?2 THEN 0 ELSE 1 END, id DESC LIMIT 1",
                                               {sqlText(chainid), sqlText(chainType)});
}

// The statement names the account row alone; deleteAccount wraps it with the clean-up of the
// wallet row and the balances.
Result<qint64> AccountStore::deleteAccountByID(qint64 id)
{
    return m_sql.change("DELETE FROM account_address WHERE id = ?1", {sqlInt(id)});
}

// Marks all accounts of the wallet on this chain at once; its accounts on other chains keep their
// state. TRUE is stored as the integer 1 in SQLite.
Result<qint64> AccountStore::updateAccountBackupStatusByChain(const QString &walletId, const QString &chainType,
                                                              const QString &chainid)
{
    return m_sql.change("UPDATE account_address SET is_backup = TRUE WHERE wallet_id = ?1 AND chain_type = ?2 AND "
                        "chainid = ?3",
                        {sqlText(walletId), sqlText(chainType), sqlText(chainid)});
}

// Marks a single account, where updateAccountBackupStatusByChain marks all those of a wallet on
// one chain.
Result<qint64> AccountStore::updateAccountBackupStatusByID(qint64 id)
{
    return m_sql.change("UPDATE account_address SET is_backup = TRUE WHERE id = ?1", {sqlInt(id)});
}

// The name is bound as a parameter, not pasted into the SQL, so quotes in it need no escaping.
Result<qint64> AccountStore::updateAccountNameByID(const QString &name, qint64 id)
{
    return m_sql.change("UPDATE account_address SET name = ?1 WHERE id = ?2", {sqlText(name), sqlInt(id)});
}

// The unique index uidx_wallet_chain covers these three columns, so there is at most one such row.
Result<std::optional<WalletData>> AccountStore::oneWalletByChain(const QString &walletId, const QString &chainType,
                                                                 const QString &chainid)
{
    return m_sql.selectOne<WalletData>("SELECT * FROM wallet WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3",
                                       {sqlText(walletId), sqlText(chainType), sqlText(chainid)});
}

// Test and deletion are one statement, so no account can be added between them. Each numbered
// parameter is bound once and used twice, and inside the subquery the bare column names mean those
// of account_address. While an account remains, the statement succeeds and deletes nothing.
Result<qint64> AccountStore::deleteNotExistsWallet(const QString &walletId, const QString &chainType,
                                                   const QString &chainid)
{
    return m_sql.change("DELETE FROM wallet WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3 AND NOT EXISTS "
                        "(SELECT 1 FROM account_address WHERE wallet_id = ?1 AND chain_type = ?2 AND chainid = ?3)",
                        {sqlText(walletId), sqlText(chainType), sqlText(chainid)});
}

// --- multi-statement writes -------------------------------------------------------

Status AccountStore::insertFirstWalletFromMnemonicForChain(const WalletCompanion &wallet,
                                                           const AccountAddressCompanion &account)
{
    return m_sql.inTransaction(
        [&]() -> Status {
            // When the wallet row cannot be stored, the account insert is not attempted, and the
            // failed status makes the transaction roll back.
            if (Status done = m_sql.insertRow(wallet); !done)
                return done;
            return m_sql.insertRow(account);
        },
        QStringLiteral("insert wallet data fail. err:"));
}

Status AccountStore::deleteAccount(const AccountAddressData &account)
{
    return m_sql.inTransaction(
        [&]() -> Status {
            // The account row must go first: deleteNotExistsWallet looks for remaining accounts
            // and would still find this one, leaving the wallet row behind.
            if (auto r = deleteAccountByID(account.id); !r)
                return fail(r.error());
            // An account with an empty wallet id skips the wallet step and goes straight on to its
            // balances.
            if (!account.walletId.isEmpty()) {
                if (auto r = deleteNotExistsWallet(account.walletId, account.chainType, account.chainid); !r)
                    return fail(r.error());
            }
            // Balances are found by chain and address, so this step does not depend on the rows
            // deleted above. The temporary store works on the same m_sql and therefore inside this
            // transaction.
            if (auto r
                = BalanceStore(m_sql).deleteBalanceByChainAddress(account.chainType, account.chainid, account.address);
                !r)
                return fail(r.error());
            return {};
        },
        QStringLiteral("delete account fail. err:"),
        [&] { return QStringLiteral(" data:") + rowcodec::debugText(account, "AccountAddressData"); });
}

} // namespace qv::wallet
