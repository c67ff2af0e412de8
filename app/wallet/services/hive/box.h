#pragma once

#include "app/wallet/services/hive/box_value.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::wallet {

// One named persistent map from text keys to encoded values, kept in memory and
// in one file (mode 0600) that is rewritten atomically on every change. Entries
// keep their insertion order. Values that this program cannot read (a record
// type it does not know) are kept as they are and written back unchanged.
// Main thread only.
class Box
{
public:
    // Opens (and loads) the box file at `path`. A damaged tail of the file is
    // dropped; the entries before it are kept.
    Box(QString name, QString path);
    Q_DISABLE_COPY(Box)

    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; }

    QStringList keys() const { return m_keys; }
    int size() const { return int(m_keys.size()); }
    bool contains(const QString &key) const { return m_values.contains(key); }

    // The decoded value of `key`; none when absent or unreadable.
    std::optional<BoxValue> get(const QString &key) const;

    // Each fails (memory unchanged) when the file cannot be written.
    Status put(const QString &key, const BoxValue &value);
    Status remove(const QString &key);
    Status clear();

    // Typed access: T has kTypeId, toRecord() and static fromRecord().
    template <class T>
    std::optional<T> getRecord(const QString &key) const
    {
        const std::optional<BoxValue> v = get(key);
        const BoxRecord *r = v ? v->asRecord() : nullptr;
        if (!r || r->typeId != T::kTypeId)
            return std::nullopt;
        return T::fromRecord(*r);
    }
    template <class T>
    Status putRecord(const QString &key, const T &value)
    {
        return put(key, BoxValue(value.toRecord()));
    }
    // Every readable record of type T, in box order.
    template <class T>
    QList<T> records() const
    {
        QList<T> out;
        for (const QString &key : m_keys) {
            if (std::optional<T> r = getRecord<T>(key))
                out.append(std::move(*r));
        }
        return out;
    }

private:
    void load();
    Status save(const QStringList &keys, const QHash<QString, QByteArray> &values);

    QString m_name;
    QString m_path;
    QStringList m_keys;
    QHash<QString, QByteArray> m_values;
};

} // namespace qv::wallet
