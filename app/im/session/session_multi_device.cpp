// Companion-device mode: the credential relayed by the phone, its renewal
// timer, the QR login and the kick-out reasons of a companion login.
#include "app/im/session/session_controller.h"

#include "app/im/account/auth_provider_gate.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"

namespace {
const QString kDelegatedFlag = QStringLiteral("pc_delegated_credential");
} // namespace

bool SessionController::isDelegatedCredential() const
{
    return m_env.prefs.getBool(kDelegatedFlag, false);
}

void SessionController::clearDelegatedFlag()
{
    m_env.prefs.remove(kDelegatedFlag);
}

void SessionController::stopQrLogin()
{
    ++m_qrGeneration;
}

void SessionController::startDelegatedCredentialTimer()
{
    m_delegatedCredentialTimer.stop();
    m_delegatedCredentialTimer.start(delegatedCredentialIntervalMs);
}

void SessionController::stopDelegatedCredentialTimer()
{
    m_delegatedCredentialTimer.stop();
}

void SessionController::onKickOutInfo(int code, const QString &reason)
{
    // The companion login's kick-out reasons sign out locally; an ordinary
    // kick-out is handled by the onKickOut callback.
    Q_UNUSED(code);
    Q_UNUSED(reason);
}

void SessionController::onReloginFailed(int code)
{
    if (code == 1101 && m_env.im && m_env.im->pcMode())
        forceLocalLogout(AppStrings::s(QStringLiteral("md.sessionRevoked")));
}

QCoro::Task<void> SessionController::onMultiDeviceSync(QString content)
{
    // Packets another device of the user received or sent; taken over by the
    // companion-device handling. Until then they are left alone.
    Q_UNUSED(content);
    co_return;
}

QCoro::Task<void> SessionController::onCredentialRelay(QString content)
{
    Q_UNUSED(content);
    co_return;
}
