#pragma once

#include "platform/preference_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

class SecureStorage;

// The active account provider of a window and its tokens. The product account
// ("quorvex") and the partner account ("halvento") are never held together,
// and the getters refuse to hand out the inactive provider's credentials.
//
// The provider id ("auth_provider") and the partner device id
// ("halvento_device_id") live in the preferences shared by all windows; the
// four tokens are secrets and live in SecureStorage under the same names.
// Tokens an older program left in the preferences move into secure storage at
// hydrate() and leave the preference file.
//
// Getters answer from this window's copy; setters change it at once and their
// tasks finish when secure storage has the change (false when it failed: the
// token is then kept in memory only, never written anywhere else). Other
// windows see changes after their next hydrate(). Main thread only.
class AuthProviderGate : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView kQuorvex = u"quorvex";
    static constexpr QStringView kHalvento = u"halvento";

    // Preference and secure-storage keys.
    static constexpr QStringView kProviderKey = u"auth_provider";
    static constexpr QStringView kQuorvexJwtKey = u"quorvex_jwt_token";
    static constexpr QStringView kQuorvexRefreshKey = u"quorvex_refresh_token";
    static constexpr QStringView kHalventoAccessKey = u"halvento_access_token";
    static constexpr QStringView kHalventoRefreshKey = u"halvento_refresh_token";
    static constexpr QStringView kDeviceIdKey = u"halvento_device_id";

    // `secure` must outlive this object.
    AuthProviderGate(PreferenceStore prefs, SecureStorage *secure, QObject *parent = nullptr);
    ~AuthProviderGate() override;

    QCoro::Task<> hydrate();
    bool isHydrated() const { return m_hydrated; }

    // "halvento" or "quorvex" as stored; otherwise "quorvex" when the product
    // JWT is usable, else none.
    std::optional<QString> currentProvider() const;
    bool isHalventoSession() const;
    bool walletFeaturesEnabled() const { return !isHalventoSession(); }
    // The IM login type: "3" for a partner session, else "0".
    QString imLoginType() const;
    std::optional<QString> currentAuthToken() const;

    std::optional<QString> quorvexJwtOrNil() const;
    std::optional<QString> quorvexRefreshTokenOrNil() const;
    std::optional<QString> halventoAccessTokenOrNil() const;
    std::optional<QString> halventoRefreshTokenOrNil() const;

    void setCurrentProvider(const QString &id);
    // A missing refresh token leaves the stored one as it is.
    QCoro::Task<bool> setQuorvexTokens(QString jwt, std::optional<QString> refresh = std::nullopt);
    QCoro::Task<bool> setHalventoTokens(QString access, std::optional<QString> refresh = std::nullopt);
    // Makes `provider` active, drops the other provider's tokens, keeps these.
    QCoro::Task<bool> applyLoginSuccess(QString accessToken, QString provider, std::optional<QString> refreshToken);
    // Signs out locally: no provider, no tokens (the device id stays).
    QCoro::Task<bool> clearAllCredentials();

    // The token a window's service signs its calls with once the old one was
    // refused: a partner session renews its access token at the partner's
    // account service and stores the new pair; a product session answers its
    // current token (the session renews that one). None when there is none or
    // the renewal failed (the stored tokens then stay as they were).
    QCoro::Task<std::optional<QString>> renewedAuthToken();
    // The IM server's sign-in capabilities (the dashboard's Swap/Buy
    // addresses); none when unreachable.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> fetchAuthCapabilities();

    // The partner device id, made ("desktop-" + a random UUID) and stored once.
    QString deviceId();

    static bool isUsable(const std::optional<QString> &token);
    static std::optional<QString> displayableMail(const QString &primary, const QString &fallback);
    static bool isNonWalletRecipientEmail(const QString &address);

private:
    struct Tokens
    {
        std::optional<QString> quorvexJwt;
        std::optional<QString> quorvexRefresh;
        std::optional<QString> halventoAccess;
        std::optional<QString> halventoRefresh;
    };
    QCoro::Task<bool> store(QString key, std::optional<QString> value);
    QCoro::Task<bool> storeAll(QList<std::pair<QString, std::optional<QString>>> changes);
    void readPreferences();

    PreferenceStore m_prefs;
    SecureStorage *m_secure;
    std::optional<QString> m_provider;
    Tokens m_tokens;
    std::optional<QString> m_deviceId;
    bool m_hydrated = false;
};
