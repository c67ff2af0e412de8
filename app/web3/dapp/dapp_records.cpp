#include "app/web3/dapp/dapp_records.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

using namespace qv::json;

QStringList textElements(const Json &array)
{
    QStringList out;
    for (const Json &el : array) {
        if (el.is_null())
            continue;
        out.append(el.is_object() || el.is_array() ? dumpText(el) : toText(el));
    }
    return out;
}

std::optional<QDateTime> parseIso(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toLocalTime();
}

} // namespace

std::optional<QDateTime> DappRecordReaders::time(const Json *value, bool truncateFractions)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_integer())
        return QDateTime::fromMSecsSinceEpoch(value->get<qint64>()).toLocalTime();
    if (value->is_number_float()) {
        if (!truncateFractions)
            return std::nullopt;
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(d))).toLocalTime();
    }
    if (value->is_string())
        return parseIso(toText(*value));
    if (!truncateFractions)
        return std::nullopt;
    return parseIso(value->is_boolean() ? toText(*value) : dumpText(*value));
}

DappCategory DappCategory::fromJson(const Json &object)
{
    return {integer(object, {"id"}), text(object, {"name"})};
}

DappAuthorization DappAuthorization::fromJson(const Json &object)
{
    DappAuthorization a;
    a.id = text(object, {"id"});
    a.openId = text(object, {"open_id"});
    a.dappId = text(object, {"dapp_id"});
    a.dappName = text(object, {"dapp_name"});
    a.dappIcon = optText(object, {"dapp_icon"});
    a.homeUrl = optText(object, {"home_url"});
    if (const Json *s = find(object, {"scopes"})) {
        if (s->is_array()) {
            a.scopes = textElements(*s);
        } else if (s->is_string()) {
            static const QRegularExpression sep(QStringLiteral("[ ,]"));
            a.scopes = toText(*s).split(sep, Qt::SkipEmptyParts);
        }
    }
    a.createdAt = DappRecordReaders::time(find(object, {"created_at"}), false);
    a.lastUsedAt = DappRecordReaders::time(find(object, {"last_used_at"}), false);
    return a;
}

DappExternalSubscription DappExternalSubscription::fromJson(const Json &object)
{
    DappExternalSubscription s;
    if (const Json *v = find(object, {"status"}))
        s.status = v->is_string() ? toText(*v) : dumpText(*v);
    if (object.is_object()) {
        auto it = object.find("active");
        s.active = it != object.end() && it->is_boolean() && it->get<bool>();
    }
    s.effectiveAt = DappRecordReaders::time(find(object, {"effectiveAt", "effective_at"}), true);
    s.expiresAt = DappRecordReaders::time(find(object, {"expiresAt", "expires_at"}), true);
    s.cancelAt = DappRecordReaders::time(find(object, {"cancelAt", "cancel_at"}), true);
    if (const Json *v = find(object, {"price"}))
        s.price = v->is_string() ? toText(*v) : dumpText(*v);
    if (const Json *v = find(object, {"currency"}))
        s.currency = v->is_string() ? toText(*v) : dumpText(*v);
    s.periodDays = optInteger(object, {"periodDays", "period_days"});
    return s;
}

bool DiscoverAdvertisement::isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
           && url.userInfo().isEmpty();
}

std::optional<DiscoverAdvertisement> DiscoverAdvertisement::fromJson(const Json &object)
{
    auto read = [&object](std::string_view camel, std::string_view snake) {
        return text(object, {camel, snake}).trimmed();
    };
    const QString id = text(object, {"id"}).trimmed();
    DiscoverAdvertisement ad;
    ad.imageUrl = read("imageUrl", "image_url");
    ad.targetType = read("targetType", "target_type").toLower();
    ad.targetValue = read("targetValue", "target_value");
    ad.internalName = read("internalName", "internal_name");
    ad.targetLabel = read("targetLabel", "target_label");
    if (id.isEmpty() || !isWebAddress(ad.imageUrl))
        return std::nullopt;
    if (ad.opensDapp())
        return ad.targetValue.isEmpty() ? std::nullopt : std::optional(ad);
    if (ad.opensUrl())
        return isWebAddress(ad.targetValue) ? std::optional(ad) : std::nullopt;
    return std::nullopt;
}
