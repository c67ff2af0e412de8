#include "app/core/json/json.h"

#include "platform/json_depth.h"

#include <cmath>
#include <limits>

namespace qv::json {

std::optional<Json> parse(std::string_view text)
{
    if (!qv::jsonDepthWithin(text))
        return std::nullopt;
    Json v = Json::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

std::optional<Json> parse(const QByteArray &text)
{
    return parse(std::string_view(text.constData(), size_t(text.size())));
}

std::optional<Json> parse(const QString &text)
{
    return parse(text.toUtf8());
}

std::optional<Json> parseObject(const QString &text)
{
    auto v = parse(text);
    if (!v || !v->is_object())
        return std::nullopt;
    return v;
}

std::string dump(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpText(const Json &value)
{
    return QString::fromStdString(dump(value));
}

const Json *find(const Json &object, std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        return nullptr;
    for (auto key : keys) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString toText(const Json &v, const QString &fallback)
{
    return toOptText(v).value_or(fallback);
}

std::optional<QString> toOptText(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get_ref<const std::string &>());
    if (v.is_number() || v.is_boolean())
        return QString::fromStdString(v.dump());
    return std::nullopt;
}

qint64 toInt(const Json &v, qint64 fallback)
{
    return toOptInt(v).value_or(fallback);
}

std::optional<qint64> toOptInt(const Json &v)
{
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return std::nullopt;
        return qint64(d);
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

double toDouble(const Json &v, double fallback)
{
    return toOptDouble(v).value_or(fallback);
}

std::optional<double> toOptDouble(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

bool toBool(const Json &v, bool fallback)
{
    return toOptBool(v).value_or(fallback);
}

std::optional<bool> toOptBool(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const auto &s = v.get_ref<const std::string &>();
        if (s == "true" || s == "1")
            return true;
        if (s == "false" || s == "0")
            return false;
    }
    return std::nullopt;
}

QString text(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    const Json *v = find(object, keys);
    return v ? toText(*v, fallback) : fallback;
}

std::optional<QString> optText(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptText(*v) : std::nullopt;
}

qint64 integer(const Json &object, std::initializer_list<std::string_view> keys, qint64 fallback)
{
    const Json *v = find(object, keys);
    return v ? toInt(*v, fallback) : fallback;
}

std::optional<qint64> optInteger(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptInt(*v) : std::nullopt;
}

double number(const Json &object, std::initializer_list<std::string_view> keys, double fallback)
{
    const Json *v = find(object, keys);
    return v ? toDouble(*v, fallback) : fallback;
}

bool boolean(const Json &object, std::initializer_list<std::string_view> keys, bool fallback)
{
    const Json *v = find(object, keys);
    return v ? toBool(*v, fallback) : fallback;
}

std::optional<bool> optBoolean(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    return v ? toOptBool(*v) : std::nullopt;
}

} // namespace qv::json
