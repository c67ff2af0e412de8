#include "platform/preference_store.h"

#include "platform/log.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

QVariant fromJson(const Json &v)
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

QString PreferenceStore::defaultFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

PreferenceStore::PreferenceStore()
    : PreferenceStore(defaultFilePath())
{
}

PreferenceStore::PreferenceStore(QString filePath)
    : m_path(std::move(filePath))
{
    reload();
}

void PreferenceStore::reload()
{
    m_values.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!doc.is_object()) {
        qv::log::line(u"[Prefs] ", QStringLiteral("ignoring malformed preference file"));
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QVariant v = fromJson(it.value());
        if (v.isValid())
            m_values.insert(QString::fromStdString(it.key()), v);
    }
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

QStringList PreferenceStore::keys() const
{
    return m_values.keys();
}

QString PreferenceStore::getString(const QString &key, const QString &fallback) const
{
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

qint64 PreferenceStore::getInt(const QString &key, qint64 fallback) const
{
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::LongLong ? v.toLongLong() : fallback;
}

double PreferenceStore::getDouble(const QString &key, double fallback) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    return fallback;
}

bool PreferenceStore::getBool(const QString &key, bool fallback) const
{
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

QStringList PreferenceStore::getStringList(const QString &key, const QStringList &fallback) const
{
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList() : fallback;
}

bool PreferenceStore::setString(const QString &key, const QString &value) { return set(key, value); }
bool PreferenceStore::setInt(const QString &key, qint64 value) { return set(key, QVariant::fromValue<qint64>(value)); }
bool PreferenceStore::setDouble(const QString &key, double value) { return set(key, value); }
bool PreferenceStore::setBool(const QString &key, bool value) { return set(key, value); }
bool PreferenceStore::setStringList(const QString &key, const QStringList &value) { return set(key, value); }

bool PreferenceStore::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return true;
    return save();
}

bool PreferenceStore::clear()
{
    m_values.clear();
    return save();
}

bool PreferenceStore::set(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    return save();
}

bool PreferenceStore::save() const
{
    Json doc = Json::object();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        doc[it.key().toStdString()] = toJson(it.value());
    return qv::writePrivateFile(m_path, QByteArray::fromStdString(doc.dump()));
}
