#include "platform/app_config.h"

#include "platform/json_depth.h"
#include "platform/log.h"

#include <QFile>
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

void AppConfig::reload()
{
    m_defaults = compiledDefaults();
    m_values.clear();

    QString path = qEnvironmentVariable("QV_CONFIG_FILE");
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        path = QDir(dir).filePath(QStringLiteral("quorvex/config.json"));
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const std::string text = file.readAll().toStdString();
        const auto doc = qv::jsonDepthWithin(text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
        if (doc.is_object()) {
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                const QVariant v = fromJson(it.value());
                if (v.isValid())
                    m_values.insert(QString::fromStdString(it.key()), v);
            }
        } else {
            qv::log::line(qv::log::platform(), u"[Config] ", QStringLiteral("ignoring malformed configuration file ") + path);
        }
    }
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
