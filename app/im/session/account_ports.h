#pragma once

// What the session controller uses of the window's account provider gate and
// of the two account services' clients. The window gives it implementations
// over the real gate and clients; tests give scripted ones.

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv::session {

inline const QString kProviderQuorvex = QStringLiteral("quorvex");
inline const QString kProviderHalvento = QStringLiteral("halvento");

// The active provider and its tokens (kept in secure storage by the gate).
// Getters read the gate's copy from its last hydrate(); setters persist.
class ProviderGate
{
public:
    virtual ~ProviderGate() = default;

    virtual QCoro::Task<void> hydrate() = 0;
    virtual std::optional<QString> currentProvider() const = 0;
    // "3" while the partner provider is active, "0" otherwise.
    virtual QString imLoginType() const = 0;
    virtual std::optional<QString> currentAuthToken() const = 0;
    virtual std::optional<QString> quorvexJwtOrNil() const = 0;
    virtual std::optional<QString> quorvexRefreshTokenOrNil() const = 0;
    virtual std::optional<QString> halventoAccessTokenOrNil() const = 0;
    virtual std::optional<QString> halventoRefreshTokenOrNil() const = 0;
    // A missing refresh token keeps the stored one.
    virtual QCoro::Task<void> setQuorvexTokens(QString jwt, std::optional<QString> refresh) = 0;
    virtual QCoro::Task<void> setHalventoTokens(QString access, std::optional<QString> refresh) = 0;
    virtual QCoro::Task<void> applyLoginSuccess(QString accessToken, QString provider, QString refreshToken) = 0;
    virtual QCoro::Task<void> clearAllCredentials() = 0;
    virtual QString deviceId() = 0;
    virtual std::optional<QString> displayableMail(std::optional<QString> primary,
                                                   std::optional<QString> fallback) const = 0;
};

// The product account service: every call gives the decoded reply map
// ("code" 200 on success, "msg", "data").
class QuorvexAccounts
{
public:
    virtual ~QuorvexAccounts() = default;
    virtual QCoro::Task<Json> getEmailCode(QString email) = 0;
    virtual QCoro::Task<Json> loginWithEmailCode(QString captcha, QString email, std::optional<QString> inviteCode) = 0;
    virtual QCoro::Task<Json> refreshToken(QString refreshToken) = 0;
};

struct ProviderLoginResult
{
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
};

struct SendCodeResult
{
    bool success = false;
    std::optional<QString> message;
    int cooldown = 60;
};

enum class ReferralBindFailure { NotFound, Invalid, AlreadyBound, Network, Unknown };

struct ReferralBindResult
{
    bool success = false;
    bool alreadyBound = false;
    std::optional<ReferralBindFailure> failure;
    std::optional<QString> message;
    QString referrerId;
    std::optional<qint64> referralAt;
};

// The partner account service.
class HalventoAccounts
{
public:
    virtual ~HalventoAccounts() = default;
    virtual QCoro::Task<SendCodeResult> sendEmailCode(QString email) = 0;
    virtual QCoro::Task<ProviderLoginResult> loginWithEmailCode(QString code, QString deviceId, QString email) = 0;
    virtual QCoro::Task<ProviderLoginResult> refreshAccessToken(QString refreshToken) = 0;
    virtual QCoro::Task<void> logout(QString accessToken) = 0;
    virtual QCoro::Task<ReferralBindResult> bindReferral(QString accessToken, QString referralCode) = 0;
    // The account's profile as the service sends it; none when unavailable.
    virtual QCoro::Task<std::optional<Json>> getProfile(QString accessToken) = 0;
};

} // namespace qv::session
