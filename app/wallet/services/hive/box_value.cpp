/*
 * Implements a typed value that holds null, a scalar or a nested container, and the record that
 * keeps such values by field index. Typed accessors return a pointer into the value, or null when
 * it holds another type; equality, JSON output and the record readers are built on them. Lists,
 * maps and records sit behind shared const pointers, so copying a value shares its contents
 * instead of duplicating them. Both JSON conversions walk nested values by recursion.
 */
#include "app/wallet/services/hive/box_value.h"

#include <cmath>

namespace qv::wallet {

BoxValue::BoxValue(QDateTime v)
{
    // m_v starts out as null, so skipping the assignment is enough; BoxRecord::dateTime() then
    // reports such a field as absent.
    if (v.isValid())
        m_v = std::move(v);
}

BoxValue::BoxValue(BoxRecord v) : m_v(std::make_shared<const BoxRecord>(std::move(v))) {}

const BoxList *BoxValue::asList() const
{
    const auto *p = std::get_if<std::shared_ptr<const BoxList>>(&m_v);
    return p ? p->get() : nullptr;
}

const BoxMap *BoxValue::asMap() const
{
    const auto *p = std::get_if<std::shared_ptr<const BoxMap>>(&m_v);
    return p ? p->get() : nullptr;
}

const BoxRecord *BoxValue::asRecord() const
{
    const auto *p = std::get_if<std::shared_ptr<const BoxRecord>>(&m_v);
    return p ? p->get() : nullptr;
}

bool BoxValue::operator==(const BoxValue &other) const
{
    // Values of different types are never equal, so integer 1 differs from decimal 1.0. This check
    // must come first: the branches below dereference the other side's pointer without testing it.
    if (m_v.index() != other.m_v.index())
        return false;
    // Containers are compared by content. Comparing m_v directly would compare the shared
    // pointers, and two equal lists built separately would differ.
    if (const BoxList *l = asList())
        return *l == *other.asList();
    if (const BoxMap *m = asMap())
        return *m == *other.asMap();
    if (const BoxRecord *r = asRecord())
        return *r == *other.asRecord();
    return m_v == other.m_v;
}

BoxValue BoxValue::fromJson(const Json &j)
{
    switch (j.type()) {
    case Json::value_t::boolean:
        return BoxValue(j.get<bool>());
    case Json::value_t::number_integer:
        return BoxValue(qint64(j.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        // Unsigned numbers that fit stay integers. From 9223372036854775808 (2^63) on they become
        // decimals, which keeps the magnitude but may lose the last digits.
        return u <= std::uint64_t(std::numeric_limits<qint64>::max()) ? BoxValue(qint64(u)) : BoxValue(double(u));
    }
    case Json::value_t::number_float:
        return BoxValue(j.get<double>());
    case Json::value_t::string:
        return BoxValue(QString::fromStdString(j.get<std::string>()));
    case Json::value_t::array: {
        BoxList list;
        for (const Json &e : j)
            list.append(fromJson(e));
        return BoxValue(std::move(list));
    }
    case Json::value_t::object: {
        BoxMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.emplace_back(QString::fromStdString(it.key()), fromJson(it.value()));
        return BoxValue(std::move(map));
    }
    // JSON null and kinds with no counterpart here become null.
    default:
        return {};
    }
}

Json BoxValue::toJson() const
{
    if (const qint64 *i = asInt())
        return *i;
    // JSON has no NaN or infinity, so these are written as null.
    if (const double *d = asDouble())
        return std::isfinite(*d) ? Json(*d) : Json();
    if (const bool *b = asBool())
        return *b;
    if (const QString *s = asText())
        return s->toStdString();
    if (const QDateTime *t = asDateTime())
        return t->toMSecsSinceEpoch();
    if (const BoxList *l = asList()) {
        Json a = Json::array();
        for (const BoxValue &v : *l)
            a.push_back(v.toJson());
        return a;
    }
    if (const BoxMap *m = asMap()) {
        Json o = Json::object();
        // When a key occurs twice in the map, the last value wins.
        for (const auto &[k, v] : *m)
            o[k.toStdString()] = v.toJson();
        return o;
    }
    if (const BoxRecord *r = asRecord()) {
        Json o = Json::object();
        // Indexes become decimal text: field 0 is stored under "0". The type id is not written, so
        // fromJson() yields a plain map from this, not a record.
        for (const auto &[k, v] : r->fields)
            o[std::to_string(k)] = v.toJson();
        return o;
    }
    return {};
}

BoxRecord::BoxRecord(quint8 type, std::initializer_list<BoxValue> values) : typeId(type)
{
    // Null values get an entry too, so the indexes match the positions in the list. The index is 8
    // bits wide, which limits a layout to 256 fields.
    quint8 index = 0;
    for (const BoxValue &v : values)
        fields.emplace(index++, v);
}

const BoxValue *BoxRecord::get(quint8 index) const
{
    const auto it = fields.find(index);
    // A missing field and a stored null look the same to the typed readers, which all go through
    // here.
    return it == fields.end() || it->second.isNull() ? nullptr : &it->second;
}

std::optional<QString> BoxRecord::text(quint8 index) const
{
    const BoxValue *v = get(index);
    const QString *s = v ? v->asText() : nullptr;
    return s ? std::optional<QString>(*s) : std::nullopt;
}

std::optional<qint64> BoxRecord::integer(quint8 index) const
{
    const BoxValue *v = get(index);
    if (!v)
        return std::nullopt;
    if (const qint64 *i = v->asInt())
        return *i;
    if (const double *d = v->asDouble()) {
        // Casting NaN, infinity or a value beyond the 64-bit range is undefined, so those give no
        // result. The bound lies just under 2^63 (about 9.22e18). For example, -2.7 gives -2 and
        // 1e19 gives nothing.
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return qint64(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<double> BoxRecord::number(quint8 index) const
{
    const BoxValue *v = get(index);
    if (!v)
        return std::nullopt;
    // Integers beyond 2^53 may be rounded here.
    if (const qint64 *i = v->asInt())
        return double(*i);
    if (const double *d = v->asDouble())
        return *d;
    return std::nullopt;
}

std::optional<bool> BoxRecord::boolean(quint8 index) const
{
    const BoxValue *v = get(index);
    const bool *b = v ? v->asBool() : nullptr;
    return b ? std::optional<bool>(*b) : std::nullopt;
}

std::optional<QDateTime> BoxRecord::dateTime(quint8 index) const
{
    const BoxValue *v = get(index);
    const QDateTime *t = v ? v->asDateTime() : nullptr;
    return t ? std::optional<QDateTime>(*t) : std::nullopt;
}

const BoxList *BoxRecord::list(quint8 index) const
{
    const BoxValue *v = get(index);
    return v ? v->asList() : nullptr;
}

const BoxMap *BoxRecord::map(quint8 index) const
{
    const BoxValue *v = get(index);
    return v ? v->asMap() : nullptr;
}

} // namespace qv::wallet
