// The named queries of the DApp catalogue.

#include "app/wallet/storage/db/dapp_store.h"

namespace qv::wallet {

using namespace walletsql;

Result<QList<DappInfoData>> DappStore::findAllDapps()
{
    // Lowest sort value first, the reverse of the sorted network and token lists, which run from
    // the highest down.
    return m_sql.select<DappInfoData>("SELECT * FROM dapp_info ORDER BY sort ASC", {});
}

Result<std::optional<DappInfoData>> DappStore::findDappByUrl(const QString &url)
{
    return m_sql.selectOne<DappInfoData>("SELECT * FROM dapp_info WHERE url = ?1", {sqlText(url)});
}

Result<qint64> DappStore::updateDapp(bool isFavorite, const QString &url)
{
    // Matches by url alone, so a url that is not stored changes no row and gives a count of 0.
    return m_sql.change("UPDATE dapp_info SET is_favorite = ?1 WHERE url = ?2", {sqlFlag(isFavorite), sqlText(url)});
}

Result<qint64> DappStore::updateDappSearchStatus(bool isSearched, qint64 updatedAt, const QString &url)
{
    return m_sql.change("UPDATE dapp_info SET is_searched = ?1, updated_at = ?2 WHERE url = ?3",
                        {sqlFlag(isSearched), sqlInt(updatedAt), sqlText(url)});
}

Status DappStore::batchInsertUpdateDappDatas(const QList<DappInfoCompanion> &rows)
{
    return m_sql.upsertBatch(
        rows,
        [&](const DappInfoCompanion &row) {
            // url decides between insert and update, and the listed columns are those overwritten
            // on a stored row. is_favorite is among them, so a batch can replace the flag set by
            // updateDapp; is_searched and updated_at are not, so they survive a refresh.
            return m_sql.upsertRow(
                row, "url",
                {"url", "name", "category", "sort", "logo", "describe", "is_hot", "hot_sort", "is_favorite"});
        },
        QStringLiteral("batch insert dapps datas fail. err:"));
}

} // namespace qv::wallet
