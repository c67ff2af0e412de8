// The IM login restored from the refresh token alone, and the renewed IM
// token taken into the session.
#include "app/im/session/session_controller.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/im_token_service.h"

#include <QPointer>

// Keeps the three holders of the token in step: the user, the REST client and, where there is one,
// the IM client. Without a user the token is dropped.
void SessionController::adoptImToken(std::optional<QString> loginId, const QString &token)
{
    if (!m_user)
        return;
    m_user = m_user->copyWith(std::move(loginId), std::nullopt, token);
    m_rest->token = token;
    if (m_env.im)
        m_env.im->updateLoginToken(m_user->userUid, token);
}

QCoro::Task<bool> SessionController::restoreImWithRefreshToken()
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    const bool refreshed = co_await m_tokens->refresh(true);
    // The refresh suspends, so the user checked above may have been cleared meanwhile; the code
    // below dereferences m_user.
    if (!guard || !refreshed || !m_user)
        co_return false;
    switchUserStores(m_user->userUid);

    const UserEntity user = *m_user;
    int code = 203; // no IM client: not initialised
    if (m_env.im) {
        const QString loginId = user.imLoginId.value_or(QString());
        code = co_await m_env.im->login(loginId, user.token, user.userUid);
    }
    if (!guard)
        co_return false;
    if (code != 0) {
        m_lastError = AppStrings::f(QStringLiteral("session.imTcpLoginFailed"),
                                    {{QStringLiteral("code"), QString::number(code)}});
        m_imOnline = false;
        // Code 1101 also ends the local session, with the revoked text as its reason; other codes
        // report the failure and keep the user. Nothing of the controller is touched after this
        // await, so the guard need not be checked again.
        if (code == 1101) {
            const QString revoked = AppStrings::s(QStringLiteral("md.sessionRevoked"));
            co_await forceLocalLogout(revoked);
        }
        co_return false;
    }
    m_imOnline = true;
    co_await refreshRosterAndOffline();
    if (!guard)
        co_return false;
    startRosterTimer();
    m_tokens->startTimer();
    m_companion->startDelegatedCredentialTimer();
    co_return true;
}
