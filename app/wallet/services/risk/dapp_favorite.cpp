/*
 * Keeps a DApp's favourite flag consistent between the stored rows and what the user is shown.
 * Reading goes through mergeForPrompt(), which picks a stored row by host and URL and copies its
 * flag onto the DApp on display. Writing goes through persist(), which covers a whole host, or
 * favoriteOrigin(), which covers one exact URL; both turn to insertFavorite() when no row was
 * updated. No state is held here: the caller passes the database in.
 */
#include "app/wallet/services/risk/dapp_favorite.h"

#include "app/wallet/storage/db/app_database.h"

#include <QDateTime>
#include <QUrl>

namespace qv::wallet::DappFavorite {

// Scheme, port and path play no part, so the http and https pages of one host compare equal. A
// bare host name without a scheme parses as a path and yields none.
std::optional<QString> hostOf(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString host = parsed.host().trimmed().toLower();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

std::optional<DappInfoData> pickStored(const QList<DappInfoData> &rows, const QString &url)
{
    const std::optional<QString> host = hostOf(url);
    if (!host)
        return std::nullopt;
    QList<DappInfoData> same;
    QList<DappInfoData> exact;
    for (const DappInfoData &row : rows) {
        if (hostOf(row.url) != host)
            continue;
        same.append(row);
        // Exact means character for character, without trimming. Exact rows are also in `same`, so
        // an empty `same` means no match at all.
        if (row.url == url)
            exact.append(row);
    }
    if (same.isEmpty())
        return std::nullopt;
    if (!exact.isEmpty() && exact.constFirst().isFavorite.value_or(false))
        return exact.constFirst();
    for (const DappInfoData &row : std::as_const(same)) {
        if (row.isFavorite.value_or(false))
            return row;
    }
    return exact.isEmpty() ? same.constFirst() : exact.constFirst();
}

DappInfoData applyStoredFavorite(const DappInfoData &dapp, const std::optional<DappInfoData> &stored)
{
    // An unset flag counts as false: unset against false is no difference, and `dapp` comes back
    // with its flag still unset.
    if (!stored || stored->isFavorite.value_or(false) == dapp.isFavorite.value_or(false))
        return dapp;
    DappInfoData copy = dapp;
    copy.isFavorite = stored->isFavorite.value_or(false);
    return copy;
}

std::optional<DappInfoData> mergeForPrompt(AppDatabase *db, const std::optional<DappInfoData> &dapp,
                                           const QString &url)
{
    if (!db)
        return dapp;
    auto rows = db->dapps().findAllDapps();
    if (!rows)
        return dapp;
    std::optional<DappInfoData> stored = pickStored(rows.value(), dapp ? dapp->url : url);
    // The DApp's own URL may lie on another host than the page, so the page's URL gets a second
    // try.
    if (!stored && dapp && dapp->url != url)
        stored = pickStored(rows.value(), url);
    if (!dapp)
        return stored;
    return applyStoredFavorite(*dapp, stored);
}

namespace {

// A new favourite row for `url` (trimmed, not empty), named after the DApp,
// else the URL's host, else the URL.
Status insertFavorite(AppDatabase &db, const std::optional<DappInfoData> &dapp, const QString &url)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QString name = dapp ? dapp->name.trimmed() : QString();
    if (name.isEmpty())
        name = hostOf(url).value_or(url);
    DappInfoCompanion row;
    // A positive createdAt of the DApp is kept; 0 or less is replaced by the current time, which
    // updatedAt gets regardless.
    row.set(&DappInfoData::url, url)
        .set(&DappInfoData::name, name)
        .set(&DappInfoData::logo, dapp ? dapp->logo.value_or(QString()) : QString())
        .set(&DappInfoData::describe, dapp ? dapp->describe.value_or(QString()) : QString())
        .set(&DappInfoData::category, dapp ? dapp->category.value_or(QString()) : QString())
        .set(&DappInfoData::createdAt, dapp && dapp->createdAt > 0 ? dapp->createdAt : now)
        .set(&DappInfoData::updatedAt, now)
        .set(&DappInfoData::isFavorite, true);
    if (!db.dapps().batchInsertUpdateDappDatas({row}))
        return fail(QStringLiteral("insert dapp favorite failed"));
    return {};
}

} // namespace

Status persist(AppDatabase *db, bool isFavorite, const std::optional<DappInfoData> &dapp, const QString &url)
{
    const QString target = url.trimmed();
    if (target.isEmpty())
        return fail(QStringLiteral("empty dapp url"));
    if (!db)
        return fail(QStringLiteral("AppDatabase not registered"));
    auto rows = db->dapps().findAllDapps();
    if (!rows)
        return fail(rows.error());
    const std::optional<QString> host = hostOf(target);
    qint64 changed = 0;
    for (const DappInfoData &row : rows.value()) {
        // Without the `!host` test, a target that has no host would match every stored row that
        // has none either, since two empty optionals compare equal. Such a target matches by
        // identical URL only.
        if (row.url != target && (!host || hostOf(row.url) != host))
            continue;
        auto updated = db->dapps().updateDapp(isFavorite, row.url);
        if (!updated)
            return fail(updated.error());
        changed += updated.value();
    }
    // Clearing the flag where no row matches is a success, as there is nothing to clear; only
    // setting it needs a new row.
    if (changed > 0 || !isFavorite)
        return {};
    return insertFavorite(*db, dapp, target);
}

Status favoriteOrigin(AppDatabase *db, const QString &origin, const std::optional<DappInfoData> &dapp)
{
    const QString target = origin.trimmed();
    if (target.isEmpty())
        return fail(QStringLiteral("empty dapp url"));
    if (!db)
        return fail(QStringLiteral("AppDatabase not registered"));
    // Unlike persist(), this leaves other rows of the same host alone, so a favourite for another
    // path there does not prevent the insert below.
    auto updated = db->dapps().updateDapp(true, target);
    if (!updated)
        return fail(updated.error());
    if (updated.value() > 0)
        return {};
    return insertFavorite(*db, dapp, target);
}

} // namespace qv::wallet::DappFavorite
