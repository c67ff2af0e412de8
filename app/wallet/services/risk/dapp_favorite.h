#pragma once

// The favourite flag of DApps, kept in the dapp_info rows by URL and host,
// for the DApp check sheet's favourite star.

#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv::wallet {

class AppDatabase;

namespace DappFavorite {

// The trimmed URL's host in lower case; none when it does not parse or has none.
std::optional<QString> hostOf(const QString &url);
// The stored row that speaks for `url`: an exact favourite, else a same-host
// favourite, else the exact row, else the first same-host row.
std::optional<DappInfoData> pickStored(const QList<DappInfoData> &rows, const QString &url);
// `dapp` with the stored row's favourite flag.
DappInfoData applyStoredFavorite(const DappInfoData &dapp, const std::optional<DappInfoData> &stored);
// The DApp row to show with its stored favourite flag (`db` may be null:
// `dapp` unchanged; so is a failed read).
std::optional<DappInfoData> mergeForPrompt(AppDatabase *db, const std::optional<DappInfoData> &dapp,
                                           const QString &url);
// Sets the flag on every row of the URL or its host; with none and
// `isFavorite`, stores a new favourite row. Fails with "empty dapp url",
// "AppDatabase not registered" or "insert dapp favorite failed".
Status persist(AppDatabase *db, bool isFavorite, const std::optional<DappInfoData> &dapp, const QString &url);
// The browser's "Favorite": the row whose URL is `origin` becomes a
// favourite; where no row has that URL, a new favourite row is stored from
// `dapp` as persist() stores one. Fails as persist() does, or with the
// database's error; success only once the flag is stored.
Status favoriteOrigin(AppDatabase *db, const QString &origin, const std::optional<DappInfoData> &dapp);

} // namespace DappFavorite

} // namespace qv::wallet
