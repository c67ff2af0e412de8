#pragma once

#include "app/core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qv::wallet {

struct BoxRecord;
class BoxValue;
using BoxList = QList<BoxValue>;
using BoxMap = std::vector<std::pair<QString, BoxValue>>; // keeps insertion order

// One value of a box in the box engine's typed value encoding: null, integer,
// decimal, boolean, text, date-time, list, map (text keys) or a nested record.
class BoxValue
{
public:
    BoxValue() = default;
    BoxValue(std::nullptr_t) {}
    BoxValue(qint64 v) : m_v(v) {}
    BoxValue(int v) : m_v(qint64(v)) {}
    BoxValue(double v) : m_v(v) {}
    BoxValue(bool v) : m_v(v) {}
    BoxValue(QString v) : m_v(std::move(v)) {}
    BoxValue(const char *) = delete;
    BoxValue(QDateTime v); // an invalid date-time is null
    BoxValue(BoxList v) : m_v(std::make_shared<const BoxList>(std::move(v))) {}
    BoxValue(BoxMap v) : m_v(std::make_shared<const BoxMap>(std::move(v))) {}
    BoxValue(BoxRecord v);

    // Absent optionals become null.
    template <class T>
    BoxValue(const std::optional<T> &v)
    {
        if (v)
            *this = BoxValue(*v);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    const qint64 *asInt() const { return std::get_if<qint64>(&m_v); }
    const double *asDouble() const { return std::get_if<double>(&m_v); }
    const bool *asBool() const { return std::get_if<bool>(&m_v); }
    const QString *asText() const { return std::get_if<QString>(&m_v); }
    const QDateTime *asDateTime() const { return std::get_if<QDateTime>(&m_v); }
    const BoxList *asList() const;
    const BoxMap *asMap() const;
    const BoxRecord *asRecord() const;

    // JSON-shaped values (params of analytics events): null, bool, numbers,
    // text, arrays and objects convert both ways; date-times become their
    // milliseconds and records their field maps keyed by index.
    static BoxValue fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const BoxValue &other) const;

private:
    std::variant<std::monostate, qint64, double, bool, QString, QDateTime, std::shared_ptr<const BoxList>,
                 std::shared_ptr<const BoxMap>, std::shared_ptr<const BoxRecord>>
        m_v;
};

// A record: its type id and its fields by field index. Writers set every field
// of the record's layout (absent values as null); readers look fields up by
// index and ignore the ones they do not know.
struct BoxRecord
{
    quint8 typeId = 0;
    std::map<quint8, BoxValue> fields;

    BoxRecord() = default;
    // Fields numbered 0, 1, 2 ... in the given order.
    BoxRecord(quint8 type, std::initializer_list<BoxValue> values);

    // The field, or null when absent or null.
    const BoxValue *get(quint8 index) const;
    std::optional<QString> text(quint8 index) const;
    // Any stored number, truncated toward zero.
    std::optional<qint64> integer(quint8 index) const;
    std::optional<double> number(quint8 index) const;
    std::optional<bool> boolean(quint8 index) const;
    std::optional<QDateTime> dateTime(quint8 index) const;
    const BoxList *list(quint8 index) const;
    const BoxMap *map(quint8 index) const;

    bool operator==(const BoxRecord &other) const = default;
};

// Reads a list field of nested records of type T (elements of another type or
// that do not read are skipped).
template <class T>
std::optional<QList<T>> readRecordList(const BoxRecord &r, quint8 index)
{
    const BoxList *list = r.list(index);
    if (!list)
        return std::nullopt;
    QList<T> out;
    for (const BoxValue &v : *list) {
        const BoxRecord *nested = v.asRecord();
        if (!nested || nested->typeId != T::kTypeId)
            continue;
        if (std::optional<T> item = T::fromRecord(*nested))
            out.append(std::move(*item));
    }
    return out;
}

template <class T>
BoxValue writeRecordList(const std::optional<QList<T>> &items)
{
    if (!items)
        return {};
    BoxList list;
    for (const T &item : *items)
        list.append(BoxValue(item.toRecord()));
    return BoxValue(std::move(list));
}

} // namespace qv::wallet
