#pragma once

// The DApp catalogue with its favourites and searches (table "dapp_info") of
// the wallet database, over its one connection.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class DappStore
{
public:
    explicit DappStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(DappStore)

    Result<QList<DappInfoData>> findAllDapps();
    Result<std::optional<DappInfoData>> findDappByUrl(const QString &url);
    Result<qint64> updateDapp(bool isFavorite, const QString &url);
    Result<qint64> updateDappSearchStatus(bool isSearched, qint64 updatedAt, const QString &url);
    // Upserts by url in one transaction.
    Status batchInsertUpdateDappDatas(const QList<DappInfoCompanion> &rows);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
