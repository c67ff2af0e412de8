#include "platform/app_config.h"

#include "platform/json_depth.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QStandardPaths>
#include <QDir>

#include <nlohmann/json.hpp>

namespace {

QHash<QString, QVariant> compiledDefaults()
{
    return {
        // IM server: the web base carries the REST envelope and files; the TCP
        // link goes to "im.host" (default: the web base's host) at "im.port".
        {QStringLiteral("im.port"), 9903},
        {QStringLiteral("web.base"), QStringLiteral("https://im.unconfigured.invalid/lumivorchat-pro")},
        // Account services.
        {QStringLiteral("account.origin"), QStringLiteral("https://account.unconfigured.invalid")},
        {QStringLiteral("partner.origin"), QStringLiteral("https://partner.unconfigured.invalid")},
        // Wallet back end and chain-data service.
        {QStringLiteral("wallet.api_base"), QStringLiteral("https://wallet.unconfigured.invalid")},
        {QStringLiteral("wallet.chain_data_base"), QStringLiteral("https://chaindata.unconfigured.invalid")},
        // Seed of the wallet back end's device-login signature; empty until configured.
        {QStringLiteral("wallet.device_login_seed"), QString()},
        // Meeting service and DApp platform.
        {QStringLiteral("meeting.base"), QStringLiteral("https://meeting.unconfigured.invalid")},
        {QStringLiteral("dapp.base"), QStringLiteral("https://dapp.unconfigured.invalid")},
        // LiveKit server of calls and rooms; empty: the one the meeting service names.
        {QStringLiteral("livekit.url"), QString()},
        // Service name of the entries in the desktop's secret store.
        {QStringLiteral("secure.service"), QStringLiteral("com.quorvex.quorvexDesktop")},
    };
}

QVariant fromJson(const nlohmann::json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer())
        return QVariant::fromValue<qint64>(v.get<qint64>());
    if (v.is_number())
        return v.get<double>();
    return {};
}

// What tells one version of the file from another without reading it.
QString fileStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    return QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// The values of the configuration file (none when it cannot be read).
QHash<QString, QVariant> readConfigFile(const QString &path)
{
    QHash<QString, QVariant> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const std::string text = file.readAll().toStdString();
    const auto doc = qv::jsonDepthWithin(text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
        qv::log::line(qv::log::platform(), u"[Config] ", QStringLiteral("ignoring malformed configuration file ") + path);
        return values;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QVariant v = fromJson(it.value());
        if (v.isValid())
            values.insert(QString::fromStdString(it.key()), v);
    }
    return values;
}

} // namespace

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}

AppConfig::AppConfig()
{
    reload();
}

QString AppConfig::environmentName(const QString &key)
{
    QString name = QStringLiteral("QV_") + key.toUpper();
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

QString AppConfig::filePath()
{
    QString path = qEnvironmentVariable("QV_CONFIG_FILE");
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        path = QDir(dir).filePath(QStringLiteral("quorvex/config.json"));
    }
    return path;
}

void AppConfig::reload()
{
    m_defaults = compiledDefaults();
    const QString path = filePath();
    m_fileStamp = fileStamp(path);
    m_values = readConfigFile(path);
}

bool AppConfig::reloadFileIfChanged()
{
    const QString path = filePath();
    const QString stamp = fileStamp(path);
    if (stamp == m_fileStamp)
        return false;
    m_fileStamp = stamp;
    QHash<QString, QVariant> values = readConfigFile(path);
    // A file being written (empty or cut short) is read again next time.
    if (values.isEmpty() && QFileInfo::exists(path)) {
        m_fileStamp.clear();
        return false;
    }
    if (values == m_values)
        return false;
    qv::log::line(qv::log::platform(), u"[Config] ", QStringLiteral("configuration file changed: ") + path);
    m_values = std::move(values);
    return true;
}

QString AppConfig::text(const QString &key) const
{
    if (auto it = m_overrides.find(key); it != m_overrides.end())
        return it->toString();
    const QByteArray env = qgetenv(environmentName(key).toUtf8().constData());
    if (!env.isNull())
        return QString::fromUtf8(env);
    if (auto it = m_values.find(key); it != m_values.end())
        return it->toString();
    return m_defaults.value(key).toString();
}

int AppConfig::integer(const QString &key, int fallback) const
{
    bool ok = false;
    const int v = text(key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool AppConfig::contains(const QString &key) const
{
    return m_overrides.contains(key) || m_values.contains(key) || m_defaults.contains(key)
        || !qgetenv(environmentName(key).toUtf8().constData()).isNull();
}

void AppConfig::registerDefault(const QString &key, const QVariant &value)
{
    if (!m_defaults.contains(key))
        m_defaults.insert(key, value);
}

void AppConfig::set(const QString &key, const QVariant &value)
{
    m_overrides.insert(key, value);
}
