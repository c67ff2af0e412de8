#pragma once

// The box form of records described once (storage/records/record_fields.h):
// the fields with a box index are written as the record's numbered fields
// (absent values as null) and read back by index. A non-optional field that is
// missing makes the record unreadable, unless its table entry says to keep the
// default; lists of nested records skip elements that do not read.

#include "app/wallet/services/hive/box_value.h"
#include "app/wallet/storage/records/record_fields.h"

#include <QDateTime>

namespace qv::wallet {

namespace boxform {

template <class T>
BoxValue toBoxValue(const T &v)
{
    if constexpr (IsOptional<T>::value) {
        return v ? toBoxValue(*v) : BoxValue();
    } else if constexpr (IsList<T>::value) {
        BoxList list;
        for (const auto &item : v)
            list.append(BoxValue(item.toRecord()));
        return BoxValue(std::move(list));
    } else if constexpr (std::is_same_v<T, Json>) {
        return BoxValue::fromJson(v);
    } else {
        return BoxValue(v);
    }
}

template <class Record>
BoxRecord toRecord(const Record &record)
{
    BoxRecord out;
    out.typeId = Record::kTypeId;
    forEachField<Record>([&](const auto &f) {
        if (f.boxIndex >= 0)
            out.fields[quint8(f.boxIndex)] = toBoxValue(record.*(f.member));
    });
    return out;
}

// The stored value of field `index` as T; none when absent or of another kind.
template <class T>
std::optional<T> readValue(const BoxRecord &r, quint8 index)
{
    if constexpr (std::is_same_v<T, QString>)
        return r.text(index);
    else if constexpr (std::is_same_v<T, qint64>)
        return r.integer(index);
    else if constexpr (std::is_same_v<T, bool>)
        return r.boolean(index);
    else if constexpr (std::is_same_v<T, double>)
        return r.number(index);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return r.dateTime(index);
    else if constexpr (std::is_same_v<T, Json>) {
        const BoxMap *map = r.map(index);
        return map ? std::optional<Json>(BoxValue(*map).toJson()) : std::nullopt;
    } else if constexpr (IsList<T>::value) {
        return readRecordList<typename IsList<T>::inner>(r, index);
    }
}

template <class Record>
std::optional<Record> fromRecord(const BoxRecord &r)
{
    Record record{};
    bool readable = true;
    forEachField<Record>([&](const auto &f) {
        using T = typename std::decay_t<decltype(f)>::value_type;
        if (f.boxIndex < 0)
            return;
        if constexpr (IsOptional<T>::value) {
            record.*(f.member) = readValue<typename IsOptional<T>::inner>(r, quint8(f.boxIndex));
        } else {
            if (std::optional<T> v = readValue<T>(r, quint8(f.boxIndex)))
                record.*(f.member) = std::move(*v);
            else if (!f.boxDefaultWhenMissing)
                readable = false;
        }
    });
    return readable ? std::optional<Record>(std::move(record)) : std::nullopt;
}

} // namespace boxform

// The box and JSON forms of a record described once, for its declaration.
#define QV_BOX_AND_JSON_FORMS(Type)                                                                          \
    BoxRecord toRecord() const { return boxform::toRecord(*this); }                                          \
    static std::optional<Type> fromRecord(const BoxRecord &r) { return boxform::fromRecord<Type>(r); }       \
    Json toJson() const { return recordjson::toJson(*this); }                                                \
    static Type fromJson(const Json &o) { return recordjson::fromJson<Type>(o); }

#define QV_BOX_FORM(Type)                                                                                    \
    BoxRecord toRecord() const { return boxform::toRecord(*this); }                                          \
    static std::optional<Type> fromRecord(const BoxRecord &r) { return boxform::fromRecord<Type>(r); }

} // namespace qv::wallet
