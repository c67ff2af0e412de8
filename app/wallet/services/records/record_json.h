#pragma once

#include "app/core/json/json.h"

#include <QList>
#include <QString>

#include <optional>

// Small helpers for the JSON forms of the home-module records: absent values
// are written as null.
namespace qv::wallet::recordjson {

inline Json value(const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(); }
inline Json value(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
inline Json value(const std::optional<bool> &v) { return v ? Json(*v) : Json(); }
inline Json value(const QString &v) { return v.toStdString(); }
inline Json value(qint64 v) { return v; }
inline Json value(bool v) { return v; }

template <class T>
Json list(const std::optional<QList<T>> &items)
{
    if (!items)
        return {};
    Json a = Json::array();
    for (const T &item : *items)
        a.push_back(item.toJson());
    return a;
}

// An array of objects read with T::fromJson; none when the key holds no array.
template <class T>
std::optional<QList<T>> readList(const Json &o, const char *key)
{
    const Json *a = qv::json::find(o, {key});
    if (!a || !a->is_array())
        return std::nullopt;
    QList<T> out;
    for (const Json &e : *a) {
        if (e.is_object())
            out.append(T::fromJson(e));
    }
    return out;
}

} // namespace qv::wallet::recordjson
