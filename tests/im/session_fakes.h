/*
 * Lets sign-in, token refresh and sign-out run without a network. A test presets tokens or reply
 * members, hands the fakes over as the three interfaces, and afterwards compares the call lists,
 * whose entries join an operation and its arguments with colons. The account fakes only hand back
 * their replies, while the gate changes its state, so its getters reflect what was stored before.
 * Plain getters leave no entry, and the coroutines finish without awaiting anything.
 */
#pragma once

// Scripted stand-ins for the provider gate and the two account services, as
// the session controller sees them (account_ports.h). Every call is recorded.

#include "app/im/session/account_ports.h"

#include <QStringList>

// Keeps the provider and its tokens in memory with the gate's rules: the two
// providers' tokens are never held at once, and the getters of the inactive
// provider give none.
class FakeProviderGate : public qv::session::ProviderGate
{
public:
    std::optional<QString> provider;
    std::optional<QString> quorvexJwt;
    std::optional<QString> quorvexRefresh;
    std::optional<QString> halventoAccess;
    std::optional<QString> halventoRefresh;
    QString device = QStringLiteral("desktop-test-device");
    QStringList calls; // "hydrate", "apply:<provider>:<access>:<refresh>", "setQuorvex:<jwt>:<refresh>", ...

    // An absent token, an empty one and the literal "N/A" all count as no token. The access token
    // getters use this; the refresh token getters test only for absent or empty.
    static bool usable(const std::optional<QString> &t) { return t && !t->isEmpty() && *t != QLatin1String("N/A"); }

    QCoro::Task<void> hydrate() override
    {
        calls << QStringLiteral("hydrate");
        co_return;
    }
    std::optional<QString> currentProvider() const override
    {
        // A stored provider counts only if it is one of the two known names. Otherwise a usable
        // quorvexJwt implies Quorvex, so a test can set that member alone; without one there is no
        // provider.
        if (provider == qv::session::kProviderHalvento || provider == qv::session::kProviderQuorvex)
            return provider;
        return usable(quorvexJwt) ? std::optional<QString>(qv::session::kProviderQuorvex) : std::nullopt;
    }
    // Needs the provider stored explicitly, because the fallback in currentProvider() never yields
    // Halvento: setting halventoAccess alone leaves this false.
    bool halventoActive() const { return currentProvider() == qv::session::kProviderHalvento; }
    // "0" is also the answer when there is no provider at all.
    QString imLoginType() const override { return halventoActive() ? QStringLiteral("3") : QStringLiteral("0"); }
    std::optional<QString> currentAuthToken() const override
    {
        // Never falls back to the other provider: with Halvento active and no usable
        // halventoAccess the result is empty, even if quorvexJwt is set.
        return halventoActive() ? halventoAccessTokenOrNil() : quorvexJwtOrNil();
    }
    std::optional<QString> quorvexJwtOrNil() const override
    {
        return !halventoActive() && usable(quorvexJwt) ? quorvexJwt : std::nullopt;
    }
    std::optional<QString> quorvexRefreshTokenOrNil() const override
    {
        return !halventoActive() && quorvexRefresh && !quorvexRefresh->isEmpty() ? quorvexRefresh : std::nullopt;
    }
    std::optional<QString> halventoAccessTokenOrNil() const override
    {
        return halventoActive() && usable(halventoAccess) ? halventoAccess : std::nullopt;
    }
    std::optional<QString> halventoRefreshTokenOrNil() const override
    {
        return halventoActive() && halventoRefresh && !halventoRefresh->isEmpty() ? halventoRefresh : std::nullopt;
    }
    QCoro::Task<void> setQuorvexTokens(QString jwt, std::optional<QString> refresh) override
    {
        // Without a refresh token the earlier one stays and the entry says so: jwt "a" alone is
        // recorded as "setQuorvex:a:<kept>". An empty string does replace the earlier token, and
        // the getter then gives none.
        calls << QStringLiteral("setQuorvex:%1:%2").arg(jwt, refresh.value_or(QStringLiteral("<kept>")));
        quorvexJwt = jwt;
        if (refresh)
            quorvexRefresh = refresh;
        co_return;
    }
    QCoro::Task<void> setHalventoTokens(QString access, std::optional<QString> refresh) override
    {
        calls << QStringLiteral("setHalvento:%1:%2").arg(access, refresh.value_or(QStringLiteral("<kept>")));
        // The provider is left as it is, so the new token shows through the getters only while
        // Halvento is active.
        halventoAccess = access;
        if (refresh)
            halventoRefresh = refresh;
        co_return;
    }
    QCoro::Task<void> applyLoginSuccess(QString accessToken, QString provider_, QString refreshToken) override
    {
        calls << QStringLiteral("apply:%1:%2:%3").arg(provider_, accessToken, refreshToken);
        provider = provider_;
        // Switching drops the other provider's pair before storing the new one. A name other than
        // Halvento's lands in the Quorvex pair.
        if (provider_ == qv::session::kProviderHalvento) {
            quorvexJwt.reset();
            quorvexRefresh.reset();
            halventoAccess = accessToken;
            halventoRefresh = refreshToken;
        } else {
            halventoAccess.reset();
            halventoRefresh.reset();
            quorvexJwt = accessToken;
            quorvexRefresh = refreshToken;
        }
        co_return;
    }
    QCoro::Task<void> clearAllCredentials() override
    {
        calls << QStringLiteral("clearAll");
        // The device id and the recorded calls survive, so a test can still check what led up to
        // the clearing.
        provider.reset();
        quorvexJwt.reset();
        quorvexRefresh.reset();
        halventoAccess.reset();
        halventoRefresh.reset();
        co_return;
    }
    QString deviceId() override { return device; }
    std::optional<QString> displayableMail(std::optional<QString> primary,
                                           std::optional<QString> fallback) const override
    {
        // The primary is tried first. A blank address or one in the excluded domain, in whatever
        // letter case, is passed over; lower-casing serves the comparison only, so the result
        // keeps its case and loses just the outer spaces.
        for (const auto &m : {primary, fallback})
            if (m && !m->trimmed().isEmpty() && !m->trimmed().toLower().endsWith(QLatin1String("@qvlife.invalid")))
                return m->trimmed();
        return std::nullopt;
    }
};

// Replies are JSON bodies with their own "code" field, so a test scripts a refusal by assigning
// another body before the call.
class ScriptedQuorvexAccounts : public qv::session::QuorvexAccounts
{
public:
    Json codeReply = Json{{"code", 200}, {"msg", "ok"}};
    Json loginReply = Json{{"code", 200}, {"data", {{"token", "q-jwt"}, {"refresh_token", "q-refresh"}}}};
    // Differs from loginReply, so the stored tokens show whether login or refresh supplied them.
    Json refreshReply = Json{{"code", 200}, {"data", {{"token", "q-jwt-2"}, {"refresh_token", "q-refresh-2"}}}};
    QStringList calls;

    QCoro::Task<Json> getEmailCode(QString email) override
    {
        calls << QStringLiteral("code:%1").arg(email);
        co_return codeReply;
    }
    QCoro::Task<Json> loginWithEmailCode(QString captcha, QString email, std::optional<QString> invite) override
    {
        calls << QStringLiteral("login:%1:%2:%3").arg(captcha, email, invite.value_or(QStringLiteral("<none>")));
        co_return loginReply;
    }
    QCoro::Task<Json> refreshToken(QString refresh) override
    {
        calls << QStringLiteral("refresh:%1").arg(refresh);
        co_return refreshReply;
    }
};

// Same scheme as the Quorvex fake, but with typed results instead of JSON. The call list is
// separate, so order across the two fakes cannot be read from it.
class ScriptedHalventoAccounts : public qv::session::HalventoAccounts
{
public:
    qv::session::SendCodeResult sendReply{true, std::nullopt, 45};
    qv::session::ProviderLoginResult loginReply{true, std::nullopt, QStringLiteral("h-access"),
                                                QStringLiteral("h-refresh")};
    qv::session::ProviderLoginResult refreshReply{true, std::nullopt, QStringLiteral("h-access-2"),
                                                  QStringLiteral("h-refresh-2")};
    qv::session::ReferralBindResult bindReply{true, false, std::nullopt, std::nullopt, QStringLiteral("r1"), 1};
    // Empty until a test sets it, so getProfile() gives no profile by default.
    std::optional<Json> profile;
    QStringList calls;

    QCoro::Task<qv::session::SendCodeResult> sendEmailCode(QString email) override
    {
        calls << QStringLiteral("code:%1").arg(email);
        co_return sendReply;
    }
    QCoro::Task<qv::session::ProviderLoginResult> loginWithEmailCode(QString code, QString device,
                                                                     QString email) override
    {
        calls << QStringLiteral("login:%1:%2:%3").arg(code, device, email);
        co_return loginReply;
    }
    QCoro::Task<qv::session::ProviderLoginResult> refreshAccessToken(QString refresh) override
    {
        calls << QStringLiteral("refresh:%1").arg(refresh);
        co_return refreshReply;
    }
    QCoro::Task<void> logout(QString access) override
    {
        // Records the token only; signing out here changes none of the scripted replies.
        calls << QStringLiteral("logout:%1").arg(access);
        co_return;
    }
    QCoro::Task<qv::session::ReferralBindResult> bindReferral(QString access, QString code) override
    {
        calls << QStringLiteral("bind:%1:%2").arg(access, code);
        // The member is copied out, so repeated calls get the same result until the test assigns a
        // new one.
        co_return bindReply;
    }
    QCoro::Task<std::optional<Json>> getProfile(QString access) override
    {
        calls << QStringLiteral("profile:%1").arg(access);
        co_return profile;
    }
};
