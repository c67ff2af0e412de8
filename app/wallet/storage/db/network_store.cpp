// The named queries of the networks.

#include "app/wallet/storage/db/network_store.h"

namespace qv::wallet {

using namespace walletsql;

Result<std::optional<NetworkData>> NetworkStore::oneNetWorkByChain(const QString &chainType, const QString &chainid)
{
    return m_sql.selectOne<NetworkData>("SELECT * FROM network WHERE chain_type = ?1 AND chainid = ?2",
                                        {sqlText(chainType), sqlText(chainid)});
}

// Takes no argument because the chain type is fixed to kSqlEvm; networks of other types are left
// out.
Result<QList<NetworkData>> NetworkStore::findNetWorkByChainType()
{
    return m_sql.select<NetworkData>("SELECT * FROM network WHERE chain_type = ?1", {kSqlEvm});
}

Result<QList<NetworkData>> NetworkStore::allNetWork()
{
    return m_sql.select<NetworkData>("SELECT * FROM network", {});
}

Result<QList<NetworkData>> NetworkStore::findChainByAccountExists()
{
    // The subquery only tests that an account exists, so a network with three accounts is still
    // returned once, where a plain join would give it three times.
    return m_sql.select<NetworkData>(
        "SELECT DISTINCT n.* FROM network AS n WHERE EXISTS (SELECT 1 AS _c0 FROM "
        "account_address AS a WHERE a.chain_type = n.chain_type AND a.chainid = n.chainid)",
        {});
}

Result<QList<NetworkData>> NetworkStore::findChainShowDatas()
{
    return m_sql.select<NetworkData>("SELECT * FROM network WHERE show_status = 1 ORDER BY sort DESC", {});
}

Result<qint64> NetworkStore::deleteNetWorkByChain(const QString &chainid)
{
    // chainid alone does not identify a network, so the same chainid under another chain_type
    // stays. The statement names only the network table, not the tokens or accounts of that chain.
    return m_sql.change("DELETE FROM network WHERE chain_type = ?1 AND chainid = ?2", {kSqlEvm, sqlText(chainid)});
}

Result<qint64> NetworkStore::updateNetworkRpc(const QString &chainType, const QString &chainid, const QString &rpcUrl)
{
    // The values follow the placeholder numbers, not the parameter order of the method: chainid is
    // ?2 and chain_type is ?3. Both are text, so a swap would still compile but look for the wrong
    // network.
    return m_sql.change("UPDATE network SET rpc_url = ?1 WHERE chainid = ?2 AND chain_type = ?3",
                        {sqlText(rpcUrl), sqlText(chainid), sqlText(chainType)});
}

Status NetworkStore::batchInsertUpdateNetworkDatas(const QList<NetworkCompanion> &rows, bool isUpdateRpc)
{
    return m_sql.upsertBatch(
        rows,
        [&](const NetworkCompanion &row) {
            // This list and the one below differ only in rpc_url, so a new refreshable column
            // belongs in both. show_status is in neither, which keeps the stored visibility
            // through a refresh.
            if (isUpdateRpc)
                return m_sql.upsertRow(row, "chain_type, chainid",
                                       {"name", "symbol", "browser_url", "chain_logo", "coin_logo", "sort",
                                        "server_rpcs", "source", "alias_name", "usd_price", "rpc_url"});
            return m_sql.upsertRow(row, "chain_type, chainid",
                                   {"name", "symbol", "browser_url", "chain_logo", "coin_logo", "sort", "server_rpcs",
                                    "source", "alias_name", "usd_price"});
        },
        QStringLiteral("batch insert network datas fail. err:"));
}

} // namespace qv::wallet
