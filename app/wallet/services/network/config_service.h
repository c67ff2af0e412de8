#pragma once

#include "app/wallet/services/config/app_config_info.h"
#include "app/wallet/services/network/request.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qv::wallet {

class BoxEngine;
class Connectivity;
class KvSecretStore;
class StorageImpl;
class WalletFolders;
class WalletKit;

// Version data of the application; its build number goes with the
// configuration request.
struct PackageInfo
{
    QString version;
    QString buildNumber;

    // From QCoreApplication::applicationVersion(): "1.2.3+45" gives build "45";
    // a version without "+" is its own build number.
    static PackageInfo fromApplication();
};

// What the configuration service of one window works with. Borrowed pointers
// must outlive the service; the ones left null are made by the service.
struct ConfigServiceDeps
{
    WalletFolders *folders = nullptr;          // required, initDirectory() done
    KvSecretStore *secrets = nullptr;          // where the backend token lives
    BoxEngine *boxes = nullptr;                // required when boxes are enabled
    WalletKit *kit = nullptr;                  // event bus and offline notice
    Connectivity *connectivity = nullptr;      // null: follow the system
    QNetworkAccessManager *network = nullptr;  // null: one of its own
    PackageInfo packageInfo = PackageInfo::fromApplication();
    // The default configuration when none is stored; none: the bundled asset.
    std::optional<QString> defaultConfigText;
};

// The wallet's configuration service, one per window: the key-value store, the
// remote configuration in force and the backend address derived from it, the
// refusal of retired or unsafe backend addresses, node address resolution,
// connectivity, and the refresh of the configuration from the backend.
// Main thread only.
class ConfigService : public QObject
{
    Q_OBJECT
public:
    // Settings: the fixed default backend origin, and the two marks of a
    // retired wallet-API vendor's hosts (a domain and a host-name prefix).
    static constexpr const char *kApiBaseSetting = "wallet.api_base";
    static constexpr const char *kRetiredDomainSetting = "wallet.retired_vendor_domain";
    static constexpr const char *kRetiredPrefixSetting = "wallet.retired_vendor_host_prefix";
    static constexpr QStringView kDefaultAssetPath = u":/wallet/config/app_config.json";

    // Opens the key-value store, records the first-install date, prepares the
    // boxes when `initHive`, and loads the stored configuration (else the
    // default asset). Fails (also logged) when that fails.
    static Result<std::unique_ptr<ConfigService>> init(bool initHive, ConfigServiceDeps deps);
    ~ConfigService() override;
    Q_DISABLE_COPY(ConfigService)

    StorageImpl &storage() const { return *m_storage; }
    const AppConfigInfo &appConfig() const { return m_appConfig; }
    const PackageInfo &packageInfo() const { return m_packageInfo; }
    bool boxesEnabled() const { return m_boxesEnabled; }
    BoxEngine *boxes() const { return m_boxesEnabled ? m_boxes : nullptr; }
    WalletKit *kit() const { return m_kit; }
    bool isLoading() const { return m_loading; }

    // The fixed default backend origin (setting "wallet.api_base").
    static QString defaultOrigin();
    // The backend origin (scheme, host and port) of the configuration in force,
    // else the default origin.
    QString baseUrl() const;
    // Trimmed text, or none for none, empty text or a refused address.
    static std::optional<QString> sanitizeApiBaseUrl(const std::optional<QString> &url);
    // True when the lower-case text contains a mark of a retired vendor's hosts.
    static bool isRetiredWalletVendorHost(const QString &url);
    // A backend address from the remote configuration is refused when it names
    // a retired vendor host, or is neither https nor a loopback address.
    static bool isRefusedApiBaseUrl(const QString &url);
    // "#path" becomes baseUrl() + "path"; anything else is returned unchanged.
    QString resolveRpcUrl(const QString &url) const;

    // True when the device reports any network connection.
    bool connectivity() const;
    Connectivity &connectivityMonitor() const { return *m_connectivity; }
    // A backend request was not sent because the device is offline: emits
    // requestRefusedOffline.
    void refuseOffline() { emit requestRefusedOffline(); }

    // Asks the backend for the configuration; stores and applies a usable
    // answer and fires AppConfigChangedEvent when its stored text changed.
    // A call while one runs returns at once.
    QCoro::Task<void> loadData();

    QNetworkAccessManager &network() const { return *m_network; }
    RequestTimings requestTimings() const { return m_timings; }
    void setRequestTimings(const RequestTimings &timings) { m_timings = timings; }

    // A configuration text read, with a refused backend address dropped.
    struct ParsedConfig
    {
        AppConfigInfo config;
        bool cleaned = false; // the backend address was refused and dropped
    };
    // Fails (also logged) when the text is not a readable configuration.
    static Result<ParsedConfig> parseConfig(const QString &text);

signals:
    // A backend request was refused for want of a network; the wallet screens
    // show the offline notice.
    void requestRefusedOffline();

private:
    ConfigService() = default;

    std::unique_ptr<StorageImpl> m_storage;
    std::unique_ptr<Connectivity> m_ownConnectivity;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    Connectivity *m_connectivity = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    BoxEngine *m_boxes = nullptr;
    WalletKit *m_kit = nullptr;
    AppConfigInfo m_appConfig;
    PackageInfo m_packageInfo;
    RequestTimings m_timings;
    bool m_boxesEnabled = false;
    bool m_loading = false;
};

} // namespace qv::wallet
