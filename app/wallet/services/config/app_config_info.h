#pragma once

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv::wallet {

// The wallet back end's remote configuration and its parts, read from and
// written to JSON. Reading is strict: a flag that is not a JSON boolean, a text
// that is not a string, or a list or object of the wrong kind makes the whole
// configuration unreadable (null values count as absent).

struct CheckInActivity
{
    std::optional<bool> enabled;
    std::optional<QString> url;
    bool operator==(const CheckInActivity &) const = default;
};

struct StockOptionActivity
{
    std::optional<bool> enabled;
    std::optional<QString> url;
    bool operator==(const StockOptionActivity &) const = default;
};

struct CardCollectionActivity
{
    std::optional<bool> enabled;
    std::optional<QString> url;
    std::optional<QString> detailUrl;
    bool operator==(const CardCollectionActivity &) const = default;
};

struct EsopActivity
{
    std::optional<QString> url;
    bool operator==(const EsopActivity &) const = default;
};

struct AppActivities
{
    std::optional<CheckInActivity> checkIn;
    std::optional<StockOptionActivity> stockOption;
    std::optional<CardCollectionActivity> cardCollection;
    std::optional<EsopActivity> esop3;
    bool operator==(const AppActivities &) const = default;
};

struct BannerInfo
{
    std::optional<QString> img;
    std::optional<QString> url;
    qint64 sort = 0;
    std::optional<QString> position;
    bool operator==(const BannerInfo &) const = default;
};

struct AppConfigInfo
{
    bool isIosReview = true;
    std::optional<QString> apiBaseUrl;
    std::optional<QString> strandnetBaseUrl;
    std::optional<AppActivities> activities;
    std::optional<QList<BannerInfo>> dappBanners;
    std::optional<QList<BannerInfo>> activityBanners;
    std::optional<QList<BannerInfo>> banners;
    std::optional<QString> iconUrl;

    bool operator==(const AppConfigInfo &) const = default;

    // Fails when `json` is not a readable configuration object.
    static Result<AppConfigInfo> fromJson(const Json &json);
    // The stored form, keys in their fixed order.
    Json toJson() const;
    QString toJsonText() const { return qv::json::dumpText(toJson()); }
};

} // namespace qv::wallet
