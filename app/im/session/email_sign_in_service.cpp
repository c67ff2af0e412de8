// Sign-in with an e-mail code from either account provider, and the provider
// tokens' validity before an IM login.
#include "app/im/session/email_sign_in_service.h"

#include "app/im/session/optional_text.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/account/jwt_util.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

#include <chrono>

using ReferralBindFailure = HalventoReferralBindFailure;
using ReferralBindResult = HalventoBindReferralResult;

namespace {

// These texts are functions, so each use looks the string up at that moment instead of holding a
// value fixed when the program loads.
QString loginFailedText()
{
    return AppStrings::s(QStringLiteral("session.loginFailed"));
}
QString sendCodeFailedText()
{
    return AppStrings::s(QStringLiteral("session.sendCodeFailed"));
}
QString loginExpiredText()
{
    return AppStrings::s(QStringLiteral("session.loginExpired"));
}
QString refreshFailedText()
{
    return AppStrings::s(QStringLiteral("session.refreshFailed"));
}
// Margins handed to JwtUtil::needsRefresh() along with the current time: 60 seconds for Quorvex
// tokens, 600 seconds for Halvento tokens.
constexpr std::chrono::seconds kQuorvexSkew{60};
constexpr std::chrono::seconds kHalventoSkew{10 * 60};
// Provider strings are compared with this one value; any other string takes the Quorvex branch in
// signInAtProvider() and sendEmailCode().
const QString kProviderHalvento = AuthProviderGate::kHalvento.toString();

// "code" is the number 200 (a text "200" is not).
bool replyOk(const Json &reply)
{
    // A reply that is not an object, such as an array or null, gets the end iterator here, so the
    // next line answers false without a key lookup.
    const auto it = reply.is_object() ? reply.find("code") : reply.end();
    return it != reply.end() && it->is_number() && it->get<double>() == 200;
}

// The reply's "msg" when it holds text, else `fallback`.
QString replyMessage(const Json &reply, const QString &fallback)
{
    // An empty "msg" counts as missing, so the user does not get a blank error.
    const QString msg = qv::json::text(reply, {"msg"});
    return msg.isEmpty() ? fallback : msg;
}

} // namespace

EmailSignInService::EmailSignInService(ServiceCommons &commons, SignInState &signIn, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn)
{
}

AuthProviderGate *EmailSignInService::gate() const
{
    return m_commons.environment().gate;
}

// Listeners of this service and those of the shared commons are both told. Callers update the
// sending flag, cooldown and last error first, so that listeners read the new values.
void EmailSignInService::announceCodeState()
{
    Q_EMIT codeStateChanged();
    m_commons.notify(ServiceCommons::SignIn);
}

// Gets tokens from the provider, binds the referral where Halvento needs a separate call, then
// hands the tokens to the gate. Failures come back as the error text in the result, and this
// method does not set the last error itself. If the service is destroyed during a wait, the answer
// is an empty ProviderSignIn.
QCoro::Task<EmailSignInService::ProviderSignIn> EmailSignInService::signInAtProvider(
    QString code, QString email, std::optional<QString> referralCode, QString provider)
{
    QPointer<EmailSignInService> guard(this);
    const auto fail = [](const QString &error) { return ProviderSignIn{std::nullopt, error}; };
    QString access;
    QString refresh;
    if (provider == kProviderHalvento) {
        // Example: the code is accepted but binding the referral fails. A second try with the same
        // e-mail skips the code login and goes straight to the referral with the kept tokens. A
        // different e-mail fails this test and logs in with its own code.
        if (m_pendingHalventoEmail == email && hasText(m_pendingHalventoAccessToken)) {
            // The code is used up: sign in with the tokens of the earlier attempt.
            access = *m_pendingHalventoAccessToken;
            refresh = m_pendingHalventoRefreshToken.value_or(QString());
        } else {
            const QString deviceId = gate()->deviceId();
            const HalventoLoginResult result = co_await m_halventoAuthApi.loginWithEmailCode(code, deviceId, email);
            if (!guard)
                co_return ProviderSignIn{};
            // Success without an access token is still a failure, because the referral call and
            // the gate both need the token.
            if (!result.success || !hasText(result.accessToken))
                co_return fail(result.message.value_or(loginFailedText()));
            access = *result.accessToken;
            refresh = result.refreshToken.value_or(QString());
            // Kept before the referral step, since that step can fail after the code has been
            // spent. The values stay until another code login overwrites them or
            // clearPendingHalventoLogin() runs.
            m_pendingHalventoEmail = email;
            m_pendingHalventoAccessToken = access;
            m_pendingHalventoRefreshToken = refresh;
        }
        const QString referral = referralCode.value_or(QString()).trimmed();
        if (!referral.isEmpty()) {
            const ReferralBindResult bound = co_await m_halventoAuthApi.bindReferral(access, referral);
            if (!guard)
                co_return ProviderSignIn{};
            // A referral that was bound earlier does not block the sign-in, so retrying after a
            // successful bind passes.
            if (!bound.success && !bound.alreadyBound)
                co_return fail(describeReferralBind(bound));
        }
    } else {
        // Here the referral code travels with the login request, so there is no second step that
        // could fail after the code is used.
        const Json reply = co_await m_quorvexAuthApi.loginWithEmailCode(code, email, referralCode);
        if (!guard)
            co_return ProviderSignIn{};
        if (!replyOk(reply))
            co_return fail(replyMessage(reply, loginFailedText()));
        const auto data = reply.find("data");
        // The type is checked before any field is read, because a reply with code 200 may still
        // carry no object in "data".
        if (data == reply.end() || !data->is_object())
            co_return fail(AppStrings::s(QStringLiteral("session.loginNoData")));
        access = qv::json::text(*data, {"token"});
        refresh = qv::json::text(*data, {"refresh_token", "refreshToken"});
        if (access.isEmpty())
            co_return fail(AppStrings::s(QStringLiteral("session.loginNoToken")));
    }

    // Reached only when the provider steps have succeeded, so a failed attempt does not replace
    // the remembered e-mail.
    m_signIn.rememberLoginEmail(email);
    // A missing refresh token has become an empty string by now, so this optional always holds a
    // value, possibly "".
    const std::optional<QString> keptRefresh = refresh;
    co_await gate()->applyLoginSuccess(access, provider, keptRefresh);
    if (!guard)
        co_return ProviderSignIn{};
    co_return ProviderSignIn{access, QString()};
}

// Answers true when the provider accepted the request. Other outcomes leave a text in the last
// error, except when the service is gone, where nothing more is touched.
QCoro::Task<bool> EmailSignInService::sendEmailCode(QString email, QString provider)
{
    QPointer<EmailSignInService> guard(this);
    // The busy flag is set and the old error cleared before the first wait, so listeners see the
    // sending state while the request runs.
    m_sendingCode = true;
    m_signIn.setLastError(std::nullopt);
    announceCodeState();
    bool ok = false;
    try {
        if (provider == kProviderHalvento) {
            const HalventoSendCodeResult result = co_await m_halventoAuthApi.sendEmailCode(email);
            if (!guard)
                co_return false;
            if (result.success) {
                // The provider's own cooldown is used, and only on success; a refused request
                // leaves the previous value.
                m_codeCooldownSeconds = result.cooldown;
                ok = true;
            } else {
                m_signIn.setLastError(result.message.value_or(sendCodeFailedText()));
            }
        } else {
            // Set before the request, so the 60 seconds stand whatever the reply is.
            m_codeCooldownSeconds = 60;
            const Json reply = co_await m_quorvexAuthApi.getEmailCode(email);
            if (!guard)
                co_return false;
            if (replyOk(reply))
                ok = true;
            else
                m_signIn.setLastError(replyMessage(reply, sendCodeFailedText()));
        }
    } catch (const std::exception &e) {
        // An exception can also arrive after a wait during which the service was destroyed, so the
        // guard is needed here before members are touched.
        if (!guard)
            co_return false;
        m_signIn.setLastError(AppStrings::s(QStringLiteral("session.networkError")));
        qv::log::line(qv::log::im(), u"", QStringLiteral("sendEmailCode: %1").arg(QString::fromUtf8(e.what())));
        ok = false;
    }
    // Replies and caught exceptions both end up here, so the busy flag does not stay set after a
    // failure.
    m_sendingCode = false;
    announceCodeState();
    co_return ok;
}

// Answers whether the current provider's access token can be used, refreshing it when needed. A
// missing access token gives false without an error text, while a missing refresh token or a
// failed refresh sets the last error.
QCoro::Task<bool> EmailSignInService::ensureJwtValid()
{
    if (gate()->currentProvider() == kProviderHalvento) {
        const bool valid = co_await ensureHalventoTokenValid();
        co_return valid;
    }
    const std::optional<QString> jwt = gate()->quorvexJwtOrNil();
    if (!hasText(jwt))
        co_return false;
    if (!JwtUtil::needsRefresh(*jwt, kQuorvexSkew, QDateTime::fromMSecsSinceEpoch(m_commons.nowMs())))
        co_return true;
    const std::optional<QString> refresh = gate()->quorvexRefreshTokenOrNil();
    if (!hasText(refresh)) {
        m_signIn.setLastError(loginExpiredText());
        co_return false;
    }
    QPointer<EmailSignInService> guard(this);
    const QString refreshToken = *refresh;
    const Json reply = co_await m_quorvexAuthApi.refreshToken(refreshToken);
    if (!guard)
        co_return false;
    if (!replyOk(reply)) {
        m_signIn.setLastError(replyMessage(reply, refreshFailedText()));
        co_return false;
    }
    const auto data = reply.find("data");
    const bool dataObject = data != reply.end() && data->is_object();
    const Json *token = dataObject ? qv::json::find(*data, {"token"}) : nullptr;
    // The token is accepted inside "data" or at the top level: {"code":200,"token":"x"} works as
    // well as {"code":200,"data":{"token":"x"}}.
    if (!token)
        token = qv::json::find(reply, {"token"});
    const Json *nextRefresh = dataObject ? qv::json::find(*data, {"refresh_token", "refreshToken"}) : nullptr;
    if (!nextRefresh)
        nextRefresh = qv::json::find(reply, {"refresh_token"});
    const QString newToken = token ? qv::json::toText(*token) : QString();
    if (newToken.isEmpty()) {
        m_signIn.setLastError(AppStrings::s(QStringLiteral("session.refreshInvalid")));
        co_return false;
    }
    // Without a new refresh token in the reply, the gate receives nullopt rather than an empty
    // string.
    const std::optional<QString> keptRefresh = nextRefresh ? qv::json::toOptText(*nextRefresh) : std::nullopt;
    co_await gate()->setQuorvexTokens(newToken, keptRefresh);
    // The guard is read after the last wait, so the answer is false if the service went away while
    // the tokens were stored.
    co_return bool(guard);
}

// The Halvento counterpart of the refresh in ensureJwtValid(), with the longer margin and a typed
// result in place of JSON.
QCoro::Task<bool> EmailSignInService::ensureHalventoTokenValid()
{
    const std::optional<QString> access = gate()->halventoAccessTokenOrNil();
    if (!hasText(access))
        co_return false;
    if (!JwtUtil::needsRefresh(*access, kHalventoSkew, QDateTime::fromMSecsSinceEpoch(m_commons.nowMs())))
        co_return true;
    const std::optional<QString> refresh = gate()->halventoRefreshTokenOrNil();
    if (!hasText(refresh)) {
        m_signIn.setLastError(loginExpiredText());
        co_return false;
    }
    QPointer<EmailSignInService> guard(this);
    const QString refreshToken = *refresh;
    const HalventoLoginResult result = co_await m_halventoAuthApi.refreshAccessToken(refreshToken);
    if (!guard)
        co_return false;
    if (!result.success || !hasText(result.accessToken)) {
        m_signIn.setLastError(result.message.value_or(refreshFailedText()));
        co_return false;
    }
    const QString newAccess = *result.accessToken;
    const std::optional<QString> newRefresh = result.refreshToken;
    co_await gate()->setHalventoTokens(newAccess, newRefresh);
    co_return bool(guard);
}

// All three go together, because signInAtProvider() trusts the tokens only in combination with the
// e-mail they were obtained for.
void EmailSignInService::clearPendingHalventoLogin()
{
    m_pendingHalventoEmail.reset();
    m_pendingHalventoAccessToken.reset();
    m_pendingHalventoRefreshToken.reset();
}

QString EmailSignInService::describeReferralBind(const ReferralBindResult &result)
{
    if (result.failure) {
        switch (*result.failure) {
        case ReferralBindFailure::notFound:
            return AppStrings::s(QStringLiteral("login.referralNotFound"));
        case ReferralBindFailure::invalid:
            return AppStrings::s(QStringLiteral("login.referralInvalid"));
        case ReferralBindFailure::alreadyBound:
            return AppStrings::s(QStringLiteral("login.referralAlready"));
        case ReferralBindFailure::network:
            return AppStrings::s(QStringLiteral("login.referralNetwork"));
        // An unknown failure leaves the switch and is treated like a result without a failure
        // kind: the server's message is shown, or the general text if that message is blank.
        case ReferralBindFailure::unknown:
            break;
        }
    }
    const QString message = result.message.value_or(QString()).trimmed();
    return message.isEmpty() ? AppStrings::s(QStringLiteral("login.referralFailed")) : message;
}

// Returns the result unchanged and leaves the last error alone; describeReferralBind() can turn it
// into text. No member is used after the wait, so there is no guard.
QCoro::Task<ReferralBindResult> EmailSignInService::bindQvVizoReferral(QString referralCode)
{
    const QString access = gate()->halventoAccessTokenOrNil().value_or(QString());
    const ReferralBindResult result = co_await m_halventoAuthApi.bindReferral(access, referralCode);
    co_return result;
}

QCoro::Task<std::optional<HalventoProfile>> EmailSignInService::fetchQvVizoProfile()
{
    // The profile is requested only while Halvento is the current provider, even if the gate still
    // holds a Halvento token.
    if (gate()->currentProvider() != kProviderHalvento)
        co_return std::nullopt;
    const std::optional<QString> access = gate()->halventoAccessTokenOrNil();
    if (!hasText(access))
        co_return std::nullopt;
    const QString token = *access;
    const std::optional<HalventoProfile> profile = co_await m_halventoAuthApi.getProfile(token);
    co_return profile;
}
