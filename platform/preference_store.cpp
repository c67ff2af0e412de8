/*
 * Keeps typed preferences in memory and mirrors them to one JSON file. Views forward to a shared
 * Backend, found by file identity, which loads the file when constructed and answers reads from
 * its map without touching the disk. A write changes the map, marks the key as unsaved and
 * rewrites the whole file; the marks go only once that succeeds, so a failed change survives a
 * reload. Conversion to and from JSON has to preserve types, because the typed getters check the
 * stored type and otherwise give the fallback.
 */
#include "platform/preference_store.h"

#include "platform/json_depth.h"
#include "platform/log.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <map>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// An invalid QVariant means the value has no supported type, and readFile() skips such an entry.
// Integers and floats stay apart: 2 loads as qint64, 2.0 as double.
QVariant preferenceStoreFromJson(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qint64>(v.get<qint64>());
    case Json::value_t::number_float:
        return v.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(v.get<std::string>());
    case Json::value_t::array: {
        QStringList list;
        for (const auto &item : v) {
            // One element that is not text rejects the whole list: ["a", 1] yields an invalid
            // value rather than ["a"], while [] yields a valid empty list.
            if (!item.is_string())
                return {};
            list.append(QString::fromStdString(item.get<std::string>()));
        }
        return list;
    }
    default:
        return {};
    }
}

Json toJson(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QStringList: {
        // Starts as an array so that an empty list is written as [] and not as null, which would
        // not load again.
        Json list = Json::array();
        for (const auto &s : v.toStringList())
            list.push_back(s.toStdString());
        return list;
    }
    default:
        return v.toString().toStdString();
    }
}

} // namespace

// The one owner of a preference file in this process.
class PreferenceStore::Backend
{
public:
    explicit Backend(QString path) : m_path(std::move(path)) { reload(); }

    const QString &path() const { return m_path; }
    const QVariantMap &values() const { return m_values; }

    bool set(const QString &key, const QVariant &value)
    {
        m_values.insert(key, value);
        m_unsaved.insert(key);
        return save();
    }

    bool remove(const QString &key)
    {
        // A key absent from the map may still be in the file when an earlier removal failed to
        // save; its unsaved mark then makes this call try again. With neither, there is nothing to
        // write.
        if (m_values.remove(key) == 0 && !m_unsaved.contains(key))
            return true;
        m_unsaved.insert(key);
        return save();
    }

    bool clear()
    {
        // The keys are marked before the map is emptied, since their names are gone afterwards. If
        // the save fails, reload() needs the marks to keep the old values from coming back.
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            m_unsaved.insert(it.key());
        m_values.clear();
        return save();
    }

    void reload()
    {
        // Keys whose last change is not on disk yet win over the file.
        QHash<QString, QVariant> pending;
        // A removed key is not in the map, so value() gives an invalid QVariant, which stands for
        // removal below. With a=1 set and b removed, both unsaved, a file holding a=0, b=2, c=3
        // loads as a=1, c=3.
        for (const QString &key : std::as_const(m_unsaved))
            pending.insert(key, m_values.value(key));
        m_values.clear();
        readFile();
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            if (it.value().isValid())
                m_values.insert(it.key(), it.value());
            else
                m_values.remove(it.key());
        }
    }

private:
    void readFile()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const std::string text = file.readAll().toStdString();
        // Depth is checked first, so text nested too deeply never reaches the parser. Exceptions
        // are off: a syntax error gives a discarded value, which fails the is_object() test just
        // as the null for excess depth does.
        const Json doc = qv::jsonDepthWithin(text) ? Json::parse(text, nullptr, false) : Json();
        if (!doc.is_object()) {
            qv::log::line(qv::log::platform(), u"[Prefs] ", QStringLiteral("ignoring malformed preference file"));
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const QVariant v = preferenceStoreFromJson(it.value());
            if (v.isValid())
                m_values.insert(QString::fromStdString(it.key()), v);
        }
    }

    bool save()
    {
        Json doc = Json::object();
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            doc[it.key().toStdString()] = toJson(it.value());
        if (!qv::writePrivateFile(m_path, QByteArray::fromStdString(doc.dump())))
            return false;
        // The document held the entire map, so this one success also covers changes whose own
        // saves failed.
        m_unsaved.clear();
        return true;
    }

    QString m_path;
    QVariantMap m_values;
    QSet<QString> m_unsaved; // changed since the last successful save
};

namespace {

// The live backend of each file; a backend lives while a view of it does.
std::shared_ptr<PreferenceStore::Backend> backendFor(const QString &path)
{
    // Weak pointers let a backend go with its last view; a later view of that file then loads it
    // afresh.
    static std::map<QString, std::weak_ptr<PreferenceStore::Backend>> live;
    const QString id = qv::fileIdentity(path);
    std::erase_if(live, [](const auto &entry) { return entry.second.expired(); });
    // For an unknown file live[id] adds an empty entry, whose lock() is null; the new backend is
    // stored there below.
    if (auto existing = live[id].lock())
        return existing;
    auto backend = std::make_shared<PreferenceStore::Backend>(path);
    live[id] = backend;
    return backend;
}

} // namespace

QString PreferenceStore::defaultFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

PreferenceStore::PreferenceStore()
    : PreferenceStore(defaultFilePath())
{
}

PreferenceStore::PreferenceStore(const QString &filePath)
    : m_backend(backendFor(filePath))
{
}

const QString &PreferenceStore::filePath() const
{
    // This is the spelling used by the view that created the backend, which can differ from the
    // one passed to this view.
    return m_backend->path();
}

void PreferenceStore::reload()
{
    m_backend->reload();
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_backend->values().contains(key);
}

QStringList PreferenceStore::keys() const
{
    return m_backend->values().keys();
}

QVariant PreferenceStore::value(const QString &key) const
{
    return m_backend->values().value(key);
}

QString PreferenceStore::getString(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

qint64 PreferenceStore::getInt(const QString &key, qint64 fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::LongLong ? v.toLongLong() : fallback;
}

double PreferenceStore::getDouble(const QString &key, double fallback) const
{
    const QVariant v = value(key);
    // A whole number in the file loads as qint64, so both number types are accepted here; getInt()
    // takes no double.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    return fallback;
}

bool PreferenceStore::getBool(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

QStringList PreferenceStore::getStringList(const QString &key, const QStringList &fallback) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList() : fallback;
}

bool PreferenceStore::setString(const QString &key, const QString &value) { return m_backend->set(key, value); }
bool PreferenceStore::setInt(const QString &key, qint64 value) { return m_backend->set(key, QVariant::fromValue<qint64>(value)); }
bool PreferenceStore::setDouble(const QString &key, double value) { return m_backend->set(key, value); }
bool PreferenceStore::setBool(const QString &key, bool value) { return m_backend->set(key, value); }
bool PreferenceStore::setStringList(const QString &key, const QStringList &value) { return m_backend->set(key, value); }

bool PreferenceStore::remove(const QString &key)
{
    return m_backend->remove(key);
}

bool PreferenceStore::clear()
{
    return m_backend->clear();
}
