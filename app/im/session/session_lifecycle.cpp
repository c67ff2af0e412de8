#include "app/im/session/session_lifecycle.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_favorites_store.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/optional_text.h"
#include "app/im/session/receive_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

SessionLifecycle::SessionLifecycle(SessionServices &session, QObject *parent)
    : QObject(parent),
      m_session(session)
{
}

const SessionEnvironment &SessionLifecycle::env() const
{
    return m_session.environment();
}

QCoro::Task<void> SessionLifecycle::bootstrap()
{
    QPointer<SessionLifecycle> guard(this);
    m_session.signIn().setBooting(true);
    m_session.notifyListeners();

    if (ChatDatabase *db = env().database) {
        const DbStatus opened = co_await db->init();
        if (!guard)
            co_return;
        if (!opened)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database init failed: %1").arg(opened.error()));
    }
    const bool restoredUser = co_await m_session.signIn().restoreSavedUser();
    if (!guard)
        co_return;
    if (restoredUser)
        m_session.notifyListeners();

    if (ChatDatabase *db = env().database) {
        const std::optional<UserEntity> &u = m_session.signIn().user();
        const QString uid = u && !u->userUid.isEmpty() ? u->userUid : QStringLiteral("guest");
        const DbStatus switched = co_await db->switchUser(uid);
        if (!guard)
            co_return;
        if (!switched)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database switch failed: %1").arg(switched.error()));
        co_await m_session.messages().reloadFailedSends();
        if (!guard)
            co_return;
    }
    m_session.conversations().clear();
    m_session.conversations().reloadDrafts();
    if (!co_await m_session.conversations().reload() || !guard)
        co_return;

    wireImHandlers();
    m_session.tokens().hookRestClient();

    const std::optional<QString> token = env().gate->currentAuthToken();
    const bool delegated = m_session.companion().isDelegatedCredential();
    bool autoLogin = false;
    const std::optional<QString> savedLoginEmail = m_session.signIn().savedLoginEmail();
    if (!delegated && hasText(savedLoginEmail) && hasText(token)) {
        try {
            autoLogin = co_await m_session.emailSignIn().ensureJwtValid();
            if (!guard)
                co_return;
            if (autoLogin) {
                const QString current = env().gate->currentAuthToken().value_or(QString());
                const bool ok = co_await m_session.link().loginHttpThenTcp(current, *savedLoginEmail);
                if (!guard)
                    co_return;
                if (!ok)
                    qv::log::line(qv::log::im(), u"", QStringLiteral("auto login IM failed: %1").arg(m_session.signIn().lastError().value_or(QString())));
            }
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("auto login failed: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!guard)
            co_return;
    }

    if (!autoLogin && !m_session.link().online() && m_session.signIn().user()) {
        const bool restored = co_await m_session.link().restoreWithRefreshToken();
        if (!guard)
            co_return;
        if (restored)
            m_session.signIn().setLastError(std::nullopt);
    }

    m_session.signIn().setBooting(false);
    m_session.notifyListeners();
}

QCoro::Task<void> SessionLifecycle::restoreForSubWindow()
{
    QPointer<SessionLifecycle> guard(this);
    m_session.signIn().setBooting(true);
    co_await m_session.signIn().restoreSavedUser();
    if (!guard)
        co_return;
    m_session.restClient().onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return guard->m_session.signIn().reloadTokenFromMainWindow(std::move(usedToken));
    };
    m_session.signIn().setBooting(false);
    m_session.notifyListeners();
}

void SessionLifecycle::wireImHandlers()
{
    if (!env().im)
        return;
    m_session.receive().wire();
    m_session.link().wire();
    m_session.messages().wire();
}

QCoro::Task<void> SessionLifecycle::refreshRosterAndOffline()
{
    if (!m_session.signIn().user())
        co_return;
    QPointer<SessionLifecycle> guard(this);
    const QString uid = m_session.signIn().user()->userUid;
    const bool alive = co_await m_session.roster().reload(uid);
    if (!guard || !alive)
        co_return;
    m_session.roster().refreshFriendRequests(); // the rail's count; not waited for
    if (env().im && env().im->pcMode())
        co_await m_session.companion().roamFromServer(uid);
    else
        co_await m_session.receive().loadOffline(uid);
    if (!guard)
        co_return;
    if (!co_await m_session.conversations().reload() || !guard)
        co_return;
    co_await m_session.conversations().syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    m_session.conversations().sort();
    m_session.notifyListeners();
}

QCoro::Task<void> SessionLifecycle::logout(bool remote)
{
    QPointer<SessionLifecycle> guard(this);
    const std::optional<UserEntity> u = m_session.signIn().user();
    const bool delegated = m_session.companion().isDelegatedCredential();
    m_session.companion().stopQrLogin();
    m_session.companion().stopDelegatedCredentialTimer();

    if (u && remote) {
        Json body = Json::object();
        body["uid"] = qv::json::utf8(u->userUid);
        body["deviceInfo"] = qv::json::utf8(ImLinkService::kDeviceInfo);
        body["osType"] = "2";
        const RestResponse reply = co_await m_session.restClient().post(-2, -1, -1, body);
        if (!guard)
            co_return;
        if (reply.failed())
            qv::log::line(qv::log::im(), u"", QStringLiteral("logout HTTP: %1").arg(reply.error));
    }

    m_session.emailSignIn().clearPendingHalventoLogin();
    m_session.link().close();
    m_session.roster().stopTimer();
    m_session.tokens().stopTimer();
    co_await m_session.tokens().clear();
    if (!guard)
        co_return;

    m_session.signIn().clearUser();
    m_session.roster().clear();
    m_session.messages().clear();
    m_session.conversations().clear();

    if (ChatDatabase *db = env().database) {
        const QString guest = QStringLiteral("guest");
        co_await db->switchUser(guest);
        if (!guard)
            co_return;
    }
    if (env().favorites)
        env().favorites->clearMemory();
    if (env().mutes)
        env().mutes->switchUser(QStringLiteral("guest"));
    if (env().clearMediaCaches)
        env().clearMediaCaches();

    const std::optional<QString> partnerAccess = env().gate->halventoAccessTokenOrNil();
    if (partnerAccess && !delegated && remote) {
        const QString access = *partnerAccess;
        co_await m_session.emailSignIn().halventoAuthApi().logout(access);
        if (!guard)
            co_return;
    }
    co_await env().gate->clearAllCredentials();
    if (!guard)
        co_return;
    m_session.companion().clearDelegatedFlag();
    co_await m_session.signIn().forgetSavedUser();
    if (!guard)
        co_return;
    m_session.notifyListeners();
}

QCoro::Task<void> SessionLifecycle::forceLocalLogout(QString reason)
{
    if (!m_session.signIn().user())
        co_return;
    QPointer<SessionLifecycle> guard(this);
    qv::log::line(qv::log::im(), u"[多端] ", QStringLiteral("本机会话已失效，回到登录页：%1").arg(reason));
    co_await logout(false);
    if (!guard)
        co_return;
    m_session.signIn().setLastError(reason);
    m_session.notifyListeners();
}
