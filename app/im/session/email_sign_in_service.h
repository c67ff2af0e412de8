#pragma once

// Sign-in with an e-mail code from either account provider (Quorvex or
// Halvento), the code sending with its cooldown, the Halvento referral and
// profile, and the provider tokens' validity before an IM login (which
// SessionLifecycle makes with them); main thread only.

#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/quorvex_auth_api.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AuthProviderGate;
class ServiceCommons;
class SignInState;

class EmailSignInService : public QObject
{
    Q_OBJECT
public:
    EmailSignInService(ServiceCommons &commons, SignInState &signIn, QObject *parent = nullptr);
    Q_DISABLE_COPY(EmailSignInService)

    // The provider's side of a sign-in with the code sent to `email`: the
    // referral code bound first for Halvento, the login e-mail remembered and
    // the provider's tokens kept in the gate. The access token for the IM
    // login, or the error to show. A used-up Halvento code is not needed
    // again for the same e-mail: the tokens of the earlier attempt are kept
    // until clearPendingHalventoLogin() (a sign-in succeeded).
    struct ProviderSignIn
    {
        std::optional<QString> accessToken;
        QString error;
    };
    QCoro::Task<ProviderSignIn> signInAtProvider(QString code, QString email, std::optional<QString> referralCode,
                                                 QString provider);
    QCoro::Task<bool> sendEmailCode(QString email, QString provider);
    bool sendingCode() const { return m_sendingCode; }
    int codeCooldownSeconds() const { return m_codeCooldownSeconds; }

    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString referralCode);
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile();
    static QString describeReferralBind(const HalventoBindReferralResult &result);

    // The provider token can be used for the IM login (refreshed when needed).
    QCoro::Task<bool> ensureJwtValid();
    QCoro::Task<bool> ensureHalventoTokenValid();
    void clearPendingHalventoLogin();

    QuorvexAuthApi &quorvexAuthApi() { return m_quorvexAuthApi; }
    HalventoAuthApi &halventoAuthApi() { return m_halventoAuthApi; }

Q_SIGNALS:
    // sendingCode() or codeCooldownSeconds() changed.
    void codeStateChanged();

private:
    AuthProviderGate *gate() const;
    void announceCodeState();

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    QuorvexAuthApi m_quorvexAuthApi;
    HalventoAuthApi m_halventoAuthApi;
    bool m_sendingCode = false;
    int m_codeCooldownSeconds = 60;
    std::optional<QString> m_pendingHalventoEmail;
    std::optional<QString> m_pendingHalventoAccessToken;
    std::optional<QString> m_pendingHalventoRefreshToken;
};
