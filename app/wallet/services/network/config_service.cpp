/*
 * Sets up the wallet's configuration with its storage, and decides which backend origin the
 * clients talk to. init() opens the storage first, since the stored configuration comes from it,
 * and takes the default text when nothing is stored. loadData() later asks the backend for a newer
 * configuration, saves it, replaces the one in memory and fires an event if the text changed.
 * baseUrl() works from the configuration in memory at each call, so a replaced one takes effect at
 * once. Refused base addresses are filtered on all of these paths.
 */
#include "app/wallet/services/network/config_service.h"

#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/network/system_app_service.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "platform/app_config.h"
#include "platform/app_version.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

namespace qv::wallet {

namespace {

const QString kDefaultRetiredDomain = QStringLiteral("retired-wallet-vendor.invalid");
const QString kDefaultRetiredPrefix = QStringLiteral("retired-walletapi.");

QString setting(const char *key, const QString &fallback)
{
    // Registering the default just before the read means a setting nobody has set yields the
    // fallback, with no registration step needed at start-up.
    AppConfig::instance().registerDefault(QLatin1String(key), fallback);
    return AppConfig::instance().text(QLatin1String(key));
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress is null for anything but an IP literal and does no name lookup. A host name
    // that merely resolves to the loopback interface is therefore not accepted.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString originOf(const QUrl &url)
{
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // A colon in the host means an IPv6 literal. QUrl::host() gives it without brackets, and
    // without them the port could not be told from the address.
    if (url.host().contains(u':'))
        origin = url.scheme() + QStringLiteral("://[") + url.host(QUrl::FullyEncoded) + QLatin1Char(']');
    // port() is -1 when the URL names none. Path, query and user information are dropped: port
    // 8443 with path "/v1" leaves just ":8443" after the host.
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

Result<QString> readDefaultAsset()
{
    QFile file(ConfigService::kDefaultAssetPath.toString());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("default configuration asset missing"));
    return QString::fromUtf8(file.readAll());
}

// Each failing exit of init() goes through here, so the log and the returned error carry the same
// reason.
WalletError initFailed(const QString &why)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("init data service error. e:"), why);
    return fail(QStringLiteral("init data service error. e:") + why);
}

} // namespace

PackageInfo PackageInfo::fromApplication()
{
    PackageInfo info;
    // A program that did not name its version (tests, tools) reports the product's.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = AppVersion::applicationVersion();
    // "1.4.2+37" gives version "1.4.2" and build number "37". Without a "+", both are the whole
    // text.
    const qsizetype plus = version.indexOf(u'+');
    info.version = plus < 0 ? version : version.left(plus);
    info.buildNumber = plus < 0 ? version : version.mid(plus + 1);
    return info;
}

// Defined here, where the types of the owned members are complete, as std::unique_ptr needs for
// deleting them.
ConfigService::~ConfigService() = default;

Result<std::unique_ptr<ConfigService>> ConfigService::init(bool initHive, ConfigServiceDeps deps)
{
    std::unique_ptr<ConfigService> service(new ConfigService());
    if (!deps.folders)
        return initFailed(QStringLiteral("no wallet folders"));
    service->m_packageInfo = deps.packageInfo;
    Result<std::unique_ptr<StorageImpl>> storage = StorageImpl::init(*deps.folders, deps.secrets);
    if (!storage)
        return initFailed(storage.error());
    service->m_storage = std::move(storage).value();
    // A failed save is only logged; the wallet can start without the install date.
    if (const Status saved = service->m_storage->saveFirstInstallDate(); !saved)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("save install date error"), saved.error());

    if (initHive) {
        if (!deps.boxes)
            return initFailed(QStringLiteral("no box engine"));
        // An engine that is already initialised keeps the directory it was opened with.
        if (!deps.boxes->isInitialized())
            deps.boxes->init(deps.folders->documentsDir());
        service->m_boxes = deps.boxes;
        service->m_boxesEnabled = true;
    }

    // The default applies only when nothing is stored. A stored text that cannot be parsed ends
    // init() with an error instead.
    if (const std::optional<QString> stored = service->m_storage->appConfig()) {
        const Result<ParsedConfig> parsed = parseConfig(*stored);
        if (!parsed)
            return initFailed(parsed.error());
        // The cleaned text is written back so that the refused address is not met again at the
        // next start. If that fails, this run still uses the cleaned copy.
        if (parsed->cleaned) {
            if (const Status saved = service->m_storage->saveAppConfig(parsed->config.toJsonText()); !saved)
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("save app config error"), saved.error());
        }
        service->m_appConfig = parsed->config;
    } else {
        const Result<QString> text = deps.defaultConfigText ? Result<QString>(*deps.defaultConfigText)
                                                            : readDefaultAsset();
        if (!text)
            return initFailed(text.error());
        const Result<ParsedConfig> parsed = parseConfig(text.value());
        if (!parsed)
            return initFailed(parsed.error());
        // The default is not saved, so it is read again at each start until loadData() stores a
        // configuration.
        service->m_appConfig = parsed->config;
    }

    service->m_kit = deps.kit;
    // A connectivity or network object passed in stays owned by the caller and must outlive the
    // service. Otherwise the service makes its own; the code then uses the plain pointer in both
    // cases.
    if (deps.connectivity) {
        service->m_connectivity = deps.connectivity;
    } else {
        service->m_ownConnectivity = Connectivity::system();
        service->m_connectivity = service->m_ownConnectivity.get();
    }
    if (deps.network) {
        service->m_network = deps.network;
    } else {
        service->m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        service->m_network = service->m_ownNetwork.get();
    }
    return service;
}

Result<ConfigService::ParsedConfig> ConfigService::parseConfig(const QString &text)
{
    const std::optional<Json> json = qv::json::parse(text);
    const Result<AppConfigInfo> config = json ? AppConfigInfo::fromJson(*json)
                                              : Result<AppConfigInfo>(fail(QStringLiteral("not JSON")));
    if (!config) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("parse app config error. "), config.error());
        return fail(QStringLiteral("parse app config error. ") + config.error());
    }
    ParsedConfig parsed{config.value(), false};
    // Only the address is removed; the rest of the configuration stays in use and baseUrl()
    // answers with the default origin.
    if (parsed.config.apiBaseUrl && isRefusedApiBaseUrl(*parsed.config.apiBaseUrl)) {
        parsed.config.apiBaseUrl.reset();
        parsed.cleaned = true;
    }
    return parsed;
}

QString ConfigService::defaultOrigin()
{
    // The ".invalid" top-level domain is reserved and never resolves, so without a configured
    // origin no server is reached.
    return setting(kApiBaseSetting, QStringLiteral("https://wallet.unconfigured.invalid"));
}

bool ConfigService::isRetiredWalletVendorHost(const QString &url)
{
    if (url.isEmpty())
        return false;
    const QString lower = url.toLower();
    const QString domain = setting(kRetiredDomainSetting, kDefaultRetiredDomain).toLower();
    const QString prefix = setting(kRetiredPrefixSetting, kDefaultRetiredPrefix).toLower();
    // The whole text is searched, not just the host, so a match in the path counts too. An empty
    // setting must switch its half off, because contains() is true for an empty text and would
    // refuse every address.
    return (!domain.isEmpty() && lower.contains(domain)) || (!prefix.isEmpty() && lower.contains(prefix));
}

bool ConfigService::isRefusedApiBaseUrl(const QString &url)
{
    // This test comes first because it works on the raw text and so also catches addresses that
    // QUrl cannot parse.
    if (isRetiredWalletVendorHost(url))
        return true;
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false; // unusable anyway: baseUrl() falls back to the default origin
    const QString scheme = parsed.scheme().toLower();
    if (scheme == u"https")
        return false;
    // Plain http is accepted for the local machine only; any other scheme, such as "ftp", is
    // refused.
    return !(scheme == u"http" && isLoopbackHost(parsed.host()));
}

std::optional<QString> ConfigService::sanitizeApiBaseUrl(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    const QString trimmed = url->trimmed();
    // Absent, blank and refused addresses all give the same "none", so callers have one case to
    // handle.
    if (trimmed.isEmpty() || isRefusedApiBaseUrl(trimmed))
        return std::nullopt;
    return trimmed;
}

QString ConfigService::baseUrl() const
{
    // Checked again although the configuration was filtered on its way in: the retired-host
    // settings are read anew at each call, so a change to them also affects an address already
    // loaded.
    const std::optional<QString> configured = sanitizeApiBaseUrl(m_appConfig.apiBaseUrl);
    if (!configured)
        return defaultOrigin();
    const QUrl url(*configured, QUrl::StrictMode);
    // Catches what the refusal test lets through: "myhost" has no scheme and parses as a path, so
    // its host is empty and the default origin is used.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("parse base url failed: ") + *configured);
        return defaultOrigin();
    }
    return originOf(url);
}

QString ConfigService::resolveRpcUrl(const QString &url) const
{
    // A leading "#" stands for the backend origin: "#/rpc/a" becomes the origin followed by
    // "/rpc/a". No slash is added, so the text after "#" must bring its own.
    if (url.startsWith(u'#'))
        return baseUrl() + url.mid(1);
    return url;
}

bool ConfigService::connectivity() const
{
    return m_connectivity->isConnected();
}

QCoro::Task<void> ConfigService::loadData()
{
    // One load at a time. A second call returns at once and does not wait for the first to finish.
    if (m_loading)
        co_return;
    m_loading = true;
    // The service may be destroyed while the request is suspended, so the guard is tested before
    // any member is touched again.
    QPointer<ConfigService> guard(this);
    try {
        SystemAppService service(*this);
        const std::optional<AppConfigInfo> config = co_await service.getSystemAppConfig(m_packageInfo.buildNumber);
        if (!guard)
            co_return;
        // An answer without a usable base address is ignored as a whole, unlike in parseConfig(),
        // which drops only the address.
        if (config && config->apiBaseUrl && !config->apiBaseUrl->isEmpty()
            && !isRefusedApiBaseUrl(*config->apiBaseUrl)) {
            const QString next = config->toJsonText();
            // Must be read before the save below, or the new text would be compared with itself
            // and no change would ever be seen.
            const QString previous = m_storage->appConfig().value_or(QString());
            if (const Status saved = m_storage->saveAppConfig(next); !saved)
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("save app config error"), saved.error());
            // Set before the event is fired, so that its handlers already see the new
            // configuration. This happens even if the save failed.
            m_appConfig = *config;
            const bool changed = previous.isEmpty()
                                 || QCryptographicHash::hash(previous.toUtf8(), QCryptographicHash::Sha256)
                                        != QCryptographicHash::hash(next.toUtf8(), QCryptographicHash::Sha256);
            if (changed && m_kit)
                m_kit->eventBus().fire(AppConfigChangedEvent{});
        }
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("load data error: ") + QString::fromUtf8(e.what()));
    }
    // Reached after an exception as well, so a failed load does not block later ones. The guard is
    // tested again because the service may be gone by now.
    if (guard)
        m_loading = false;
}

} // namespace qv::wallet
