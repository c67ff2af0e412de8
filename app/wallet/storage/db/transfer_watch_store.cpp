/*
 * Builds the SQL of the transfer_watch table and runs it through the shared WalletSql, with
 * (chain_type, chainid, hash) as the key that saving and deleting work on.
 */
#include "app/wallet/storage/db/transfer_watch_store.h"

#include "app/wallet/storage/db/row_codec.h"

namespace qv::wallet {

using namespace walletsql;

QList<std::string> TransferWatchStore::createStatements()
{
    // The table comes first because the index needs it. save() also depends on this index: SQLite
    // rejects an ON CONFLICT target that no unique index matches.
    return {rowcodec::createStatement<TransferWatch>(),
            "CREATE UNIQUE INDEX IF NOT EXISTS uidx_transfer_watch ON transfer_watch(chain_type, chainid, hash);"};
}

Result<QList<TransferWatch>> TransferWatchStore::findByChain(const QString &chainType, const QString &chainid)
{
    return m_sql.select<TransferWatch>("SELECT * FROM transfer_watch WHERE chain_type = ?1 AND chainid = ?2",
                                       {sqlText(chainType), sqlText(chainid)});
}

Status TransferWatchStore::save(const TransferWatch &row)
{
    // updated_at is taken from the clock, not from row.updatedAt, and row.id is not used; an
    // update keeps the stored id.
    return m_sql.run("INSERT INTO transfer_watch (chain_type, chainid, hash, nonce, unknown_since, not_sent_at, "
                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(chain_type, chainid, hash) DO UPDATE "
                     "SET nonce = excluded.nonce, unknown_since = excluded.unknown_since, not_sent_at = "
                     "excluded.not_sent_at, updated_at = excluded.updated_at",
                     {sqlText(row.chainType), sqlText(row.chainid), sqlText(row.hash.toLower()),
                      rowcodec::toSql(row.nonce), rowcodec::toSql(row.unknownSince), rowcodec::toSql(row.notSentAt),
                      sqlInt(nowMs())});
}

Status TransferWatchStore::remove(const QString &chainType, const QString &chainid, const QString &hash)
{
    // The hash column is NOCASE, so a mixed-case hash still finds the lower-case row of save().
    return m_sql.run("DELETE FROM transfer_watch WHERE chain_type = ?1 AND chainid = ?2 AND hash = ?3",
                     {sqlText(chainType), sqlText(chainid), sqlText(hash)});
}

} // namespace qv::wallet
