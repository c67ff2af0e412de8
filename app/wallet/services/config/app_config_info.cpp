/*
 * Converts the remote configuration between JSON and its structs. The small readers return none
 * for a missing or null key and throw BadField for a wrong kind, so nested readers need no error
 * plumbing; fromJson() catches it at the top and turns it into one failed Result. The writers
 * mirror the readers, and whether an absent value is written as null or left out, it reads back as
 * absent.
 */
#include "app/wallet/services/config/app_config_info.h"

namespace qv::wallet {

namespace {

// Thrown inside this file only; fromJson turns it into a none result.
struct BadField
{
    std::string key;
    // Not owned: this has to point at a string literal, which outlives the unwinding.
    const char *expected;
};

// The pointer leads into `o`, so it is usable only while that object lives and stays unchanged.
const Json *present(const Json &o, const char *key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

// None means "not given" and leaves the default to the caller, which keeps an explicit false
// distinct from a missing key.
std::optional<bool> flag(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw BadField{key, "a boolean"};
    return v->get<bool>();
}

std::optional<QString> text(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw BadField{key, "a string"};
    return QString::fromStdString(v->get<std::string>());
}

// Null here means absent; a value of another kind never reaches the caller, because it throws.
const Json *object(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (v && !v->is_object())
        throw BadField{key, "an object"};
    return v;
}

// Unlike a null field, a null list element is not an object and so makes the whole configuration
// unreadable.
BannerInfo readBanner(const Json &o)
{
    if (!o.is_object())
        throw BadField{"banner", "an object"};
    BannerInfo b;
    b.img = text(o, "img");
    b.url = text(o, "url");
    // Without "sort" the banner keeps 0. A fraction such as 1.5 is refused rather than rounded.
    if (const Json *s = present(o, "sort")) {
        if (!s->is_number_integer())
            throw BadField{"sort", "an integer"};
        b.sort = s->get<qint64>();
    }
    b.position = text(o, "position");
    return b;
}

// A missing list gives none and an empty one gives an empty list; toJson() keeps the two apart by
// writing only the second.
std::optional<QList<BannerInfo>> readBanners(const Json &o, const char *key)
{
    const Json *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw BadField{key, "a list"};
    QList<BannerInfo> out;
    for (const Json &e : *v)
        out.append(readBanner(e));
    return out;
}

// An activity counts as present as soon as its object is there: "check_in": {} gives a
// CheckInActivity with both members empty, not an absent one.
AppActivities readActivities(const Json &o)
{
    AppActivities a;
    if (const Json *c = object(o, "check_in"))
        a.checkIn = CheckInActivity{flag(*c, "enabled"), text(*c, "url")};
    if (const Json *s = object(o, "stock_option"))
        a.stockOption = StockOptionActivity{flag(*s, "enabled"), text(*s, "url")};
    if (const Json *c = object(o, "card_collection"))
        a.cardCollection = CardCollectionActivity{flag(*c, "enabled"), text(*c, "url"), text(*c, "detail_url")};
    if (const Json *e = object(o, "esop3"))
        a.esop3 = EsopActivity{text(*e, "url")};
    return a;
}

// None becomes JSON null, so the key stays in the output.
Json opt(const std::optional<QString> &v)
{
    return v ? Json(v->toStdString()) : Json();
}

Json opt(const std::optional<bool> &v)
{
    return v ? Json(*v) : Json();
}

// Absent texts are left out here instead of written as null, while "sort" is always written, even
// when it is 0.
Json bannerJson(const BannerInfo &b)
{
    Json o = Json::object();
    if (b.img)
        o["img"] = b.img->toStdString();
    if (b.url)
        o["url"] = b.url->toStdString();
    o["sort"] = b.sort;
    if (b.position)
        o["position"] = b.position->toStdString();
    return o;
}

Json bannersJson(const QList<BannerInfo> &list)
{
    Json a = Json::array();
    for (const BannerInfo &b : list)
        a.push_back(bannerJson(b));
    return a;
}

// Absent activities are left out, but inside a present one the absent members are written as null,
// which flag() and text() read back as none.
Json activitiesJson(const AppActivities &a)
{
    Json o = Json::object();
    if (a.checkIn)
        o["check_in"] = Json{{"enabled", opt(a.checkIn->enabled)}, {"url", opt(a.checkIn->url)}};
    if (a.stockOption)
        o["stock_option"] = Json{{"enabled", opt(a.stockOption->enabled)}, {"url", opt(a.stockOption->url)}};
    if (a.cardCollection)
        o["card_collection"] = Json{{"enabled", opt(a.cardCollection->enabled)},
                                    {"url", opt(a.cardCollection->url)},
                                    {"detail_url", opt(a.cardCollection->detailUrl)}};
    if (a.esop3)
        o["esop3"] = Json{{"url", opt(a.esop3->url)}};
    return o;
}

} // namespace

Result<AppConfigInfo> AppConfigInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return fail(QStringLiteral("configuration is not a JSON object"));
    // The configuration is built in a local, so a bad field anywhere discards it whole and no
    // half-filled one gets out.
    try {
        AppConfigInfo c;
        // A missing flag counts as true, the same as the member's own default.
        c.isIosReview = flag(json, "is_ios_review").value_or(true);
        c.apiBaseUrl = text(json, "api_base_url");
        c.strandnetBaseUrl = text(json, "strandnet_base_url");
        if (const Json *a = object(json, "activities"))
            c.activities = readActivities(*a);
        c.dappBanners = readBanners(json, "dapp_banners");
        c.activityBanners = readBanners(json, "activity_banners");
        c.banners = readBanners(json, "banners");
        c.iconUrl = text(json, "icon_url");
        return c;
    } catch (const BadField &bad) {
        // For "is_ios_review": "yes" the message reads: "is_ios_review" is not a boolean.
        return fail(QStringLiteral("\"%1\" is not %2").arg(QString::fromStdString(bad.key),
                                                           QLatin1String(bad.expected)));
    }
}

Json AppConfigInfo::toJson() const
{
    Json o = Json::object();
    o["is_ios_review"] = isIosReview;
    // This key and "icon_url" appear even when absent, as null; the other optional parts are left
    // out.
    o["api_base_url"] = opt(apiBaseUrl);
    if (strandnetBaseUrl)
        o["strandnet_base_url"] = strandnetBaseUrl->toStdString();
    if (activities)
        o["activities"] = activitiesJson(*activities);
    if (dappBanners)
        o["dapp_banners"] = bannersJson(*dappBanners);
    if (activityBanners)
        o["activity_banners"] = bannersJson(*activityBanners);
    o["icon_url"] = opt(iconUrl);
    if (banners)
        o["banners"] = bannersJson(*banners);
    return o;
}

} // namespace qv::wallet
