#pragma once

// Records described once. A record lists its fields in one table, each field
// as its wire name and member pointer:
//
//     static constexpr auto fields = std::tuple{
//         field("walletId", &WalletRow::walletId),
//         field("name", &WalletRow::name, 1), // also field 1 of the box form
//     };
//
// and the generic codecs of each form walk that table: the JSON form here, the
// database row form (storage/db/row_codec.h) and the box form
// (services/hive/box_fields.h). Hand-written code stays only for records whose
// forms really differ.
//
// Field types the codecs know: QString, qint64, bool, double, Json, nested
// records (a type with its own `fields`), QList of nested records, and
// std::optional of any of these (absent is JSON null / SQL NULL / box null).

#include "app/core/json/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>
#include <type_traits>

namespace qv::wallet {

template <class Owner, class T>
struct Field
{
    using owner_type = Owner;
    using value_type = T;

    const char *name;  // wire name (JSON key, SQL column); null: not in the JSON form
    T Owner::*member;
    int boxIndex = -1; // field index in the box form; -1: not in the box form
    // Box form, non-optional fields: a missing value makes the whole record
    // unreadable, unless this is set (then the field keeps its default).
    bool boxDefaultWhenMissing = false;
};

enum class WhenMissing { rejectRecord, keepDefault };

template <class Owner, class T>
constexpr Field<Owner, T> field(const char *name, T Owner::*member, int boxIndex = -1,
                                WhenMissing missing = WhenMissing::rejectRecord)
{
    return {name, member, boxIndex, missing == WhenMissing::keepDefault};
}

// A field of the box form only (no JSON key).
template <class Owner, class T>
constexpr Field<Owner, T> boxField(int boxIndex, T Owner::*member, WhenMissing missing = WhenMissing::rejectRecord)
{
    return {nullptr, member, boxIndex, missing == WhenMissing::keepDefault};
}

// Calls `f` on each field of `Record`'s table, in table order.
template <class Record, class F>
constexpr void forEachField(F &&f)
{
    std::apply([&](const auto &...field) { (f(field), ...); }, Record::fields);
}

template <class T>
struct IsOptional : std::false_type
{
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type
{
    using inner = T;
};

template <class T>
struct IsList : std::false_type
{
};
template <class T>
struct IsList<QList<T>> : std::true_type
{
    using inner = T;
};

namespace recordjson {

template <class T>
Json toJsonValue(const T &v);

// The JSON form of a described record: one member per field with a wire name,
// in table order; absent values are null.
template <class Record>
Json toJson(const Record &record)
{
    Json o = Json::object();
    forEachField<Record>([&](const auto &f) {
        if (f.name)
            o[f.name] = toJsonValue(record.*(f.member));
    });
    return o;
}

template <class T>
Json toJsonValue(const T &v)
{
    if constexpr (IsOptional<T>::value) {
        return v ? toJsonValue(*v) : Json();
    } else if constexpr (IsList<T>::value) {
        Json a = Json::array();
        for (const auto &item : v)
            a.push_back(toJsonValue(item));
        return a;
    } else if constexpr (std::is_same_v<T, QString>) {
        return v.toStdString();
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, double>) {
        return v;
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else {
        return toJson(v);
    }
}

template <class T>
T fromJsonValue(const Json *v);

// Reads a described record from its JSON form with the lenient readers: a
// missing or malformed member gives the field's empty value (none for
// optionals). Never fails.
template <class Record>
Record fromJson(const Json &o)
{
    Record record{};
    forEachField<Record>([&](const auto &f) {
        using T = typename std::decay_t<decltype(f)>::value_type;
        if (f.name)
            record.*(f.member) = fromJsonValue<T>(qv::json::find(o, {f.name}));
    });
    return record;
}

template <class T>
T fromJsonValue(const Json *v)
{
    if constexpr (IsOptional<T>::value) {
        using U = typename IsOptional<T>::inner;
        if (!v)
            return std::nullopt;
        if constexpr (std::is_same_v<U, QString>)
            return qv::json::toOptText(*v);
        else if constexpr (std::is_same_v<U, qint64>)
            return qv::json::toOptInt(*v);
        else if constexpr (std::is_same_v<U, bool>)
            return qv::json::toOptBool(*v);
        else if constexpr (std::is_same_v<U, double>)
            return qv::json::toOptDouble(*v);
        else if constexpr (std::is_same_v<U, Json>)
            return *v;
        else if constexpr (IsList<U>::value) {
            if (!v->is_array())
                return std::nullopt;
            return fromJsonValue<U>(v);
        } else {
            if (!v->is_object())
                return std::nullopt;
            return fromJson<U>(*v);
        }
    } else if constexpr (IsList<T>::value) {
        using U = typename IsList<T>::inner;
        T out;
        if (v && v->is_array()) {
            for (const Json &e : *v) {
                if (e.is_object())
                    out.append(fromJson<U>(e));
            }
        }
        return out;
    } else if constexpr (std::is_same_v<T, QString>) {
        return v ? qv::json::toText(*v) : QString();
    } else if constexpr (std::is_same_v<T, qint64>) {
        return v ? qv::json::toInt(*v) : 0;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? qv::json::toBool(*v) : false;
    } else if constexpr (std::is_same_v<T, double>) {
        return v ? qv::json::toDouble(*v) : 0.0;
    } else if constexpr (std::is_same_v<T, Json>) {
        return v ? *v : Json();
    } else {
        return v && v->is_object() ? fromJson<T>(*v) : T{};
    }
}

} // namespace recordjson

} // namespace qv::wallet
