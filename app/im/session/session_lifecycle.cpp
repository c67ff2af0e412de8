/*
 * Takes a window's session from start-up through sign-in and reconnection to sign-out, by calling
 * the other services in a fixed order. Email, QR and automatic logins meet in enterWithAuthed,
 * which switches the user, the stored data and the chats; it and the refresh-token route then
 * share open, which logs the link in, reads what was missed and starts the timers. The services
 * hold the state and this class the order between them. The work is in coroutines that can outlive
 * the object, so they check a QPointer after suspending and before using members again.
 */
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
#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"
#include "app/core/l10n/app_strings.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

QString connectFailedText()
{
    return AppStrings::s(QStringLiteral("session.connectFailed"));
}
QString noLocalLoginText()
{
    return AppStrings::s(QStringLiteral("session.noLocalLogin"));
}

} // namespace

SessionLifecycle::SessionLifecycle(ServiceCommons &commons, SignInState &signIn, ImTokenService &tokens,
                                   EmailSignInService &emailSignIn, ImLinkService &link, RosterService &roster,
                                   ConversationService &conversations, MessageService &messages,
                                   CompanionDeviceService &companion, ReceiveService &receive, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_tokens(tokens),
      m_emailSignIn(emailSignIn),
      m_link(link),
      m_roster(roster),
      m_conversations(conversations),
      m_messages(messages),
      m_companion(companion),
      m_receive(receive)
{
    // The slots start coroutines and nobody waits for them, so completeQrLogin reports its outcome
    // through endSignIn and qrLoginEnded. It takes the JSON by value, because the signal's
    // reference may be gone once the coroutine has suspended.
    connect(&companion, &CompanionDeviceService::qrLoginConfirmed, this,
            [this](const Json &authed, int generation) { completeQrLogin(authed, generation); });
    connect(&companion, &CompanionDeviceService::loginEnded, this,
            [this](const QString &reason) { forceLocalLogout(reason); });
    // The transport's own re-login after a lost link is an IM login too:
    // what others sent while the link was down waits on the server until
    // it is read.
    connect(&link, &ImLinkService::relogged, this, [this] { refreshRosterAndOffline(); });
}

const SessionEnvironment &SessionLifecycle::env() const
{
    return m_commons.environment();
}

// Start-up runs from local to remote: database, saved user, that user's chats, handlers, then a
// login. The saved chats are thus loaded before the network is tried, and a failed login still
// ends the booting state.
QCoro::Task<void> SessionLifecycle::bootstrap()
{
    QPointer<SessionLifecycle> guard(this);
    m_signIn.setBooting(true);
    m_commons.notify();

    if (ChatDatabase *db = env().database) {
        const DbStatus opened = co_await db->init();
        if (!guard)
            co_return;
        // A database that does not open is logged and start-up goes on, so that signing in remains
        // possible.
        if (!opened)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database init failed: %1").arg(opened.error()));
    }
    const bool restoredUser = co_await m_signIn.restoreSavedUser();
    if (!guard)
        co_return;
    if (restoredUser)
        m_commons.notify();

    if (ChatDatabase *db = env().database) {
        const std::optional<UserEntity> &u = m_signIn.user();
        // Without a saved user, or with one whose uid is empty, the database is opened for
        // "guest", the same name logout switches to.
        const QString uid = u && !u->userUid.isEmpty() ? u->userUid : QStringLiteral("guest");
        const DbStatus switched = co_await db->switchUser(uid);
        if (!guard)
            co_return;
        if (!switched)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database switch failed: %1").arg(switched.error()));
        co_await m_messages.reloadFailedSends();
        if (!guard)
            co_return;
    }
    m_conversations.clear();
    m_conversations.reloadDrafts();
    if (!co_await m_conversations.reload() || !guard)
        co_return;

    // Handlers are connected before the logins below, so that what a login sets off already finds
    // its receivers.
    wireImHandlers();
    m_tokens.hookRestClient();

    const std::optional<QString> token = env().gate->currentAuthToken();
    const bool delegated = m_companion.isDelegatedCredential();
    bool autoLogin = false;
    const std::optional<QString> savedLoginEmail = m_signIn.savedLoginEmail();
    // The automatic login needs both a saved email and a provider token. A delegated credential
    // skips it and is left to the refresh token further down.
    if (!delegated && hasText(savedLoginEmail) && hasText(token)) {
        try {
            // `autoLogin` tells whether the provider token was valid, not whether the IM login
            // worked; a failed IM login is logged and leaves it true.
            autoLogin = co_await m_emailSignIn.ensureJwtValid();
            if (!guard)
                co_return;
            if (autoLogin) {
                const QString current = env().gate->currentAuthToken().value_or(QString());
                const bool ok = co_await loginHttpThenTcp(current, *savedLoginEmail);
                if (!guard)
                    co_return;
                if (!ok)
                    qv::log::line(qv::log::im(), u"", QStringLiteral("auto login IM failed: %1").arg(m_signIn.lastError().value_or(QString())));
            }
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("auto login failed: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!guard)
            co_return;
    }

    // The refresh token is tried when the email route was skipped or got no valid provider token,
    // the link is still down and there is a user to restore.
    if (!autoLogin && !m_link.online() && m_signIn.user()) {
        const bool restored = co_await restoreWithRefreshToken();
        if (!guard)
            co_return;
        // An earlier attempt may have left an error that no longer holds once the restore has
        // worked.
        if (restored)
            m_signIn.setLastError(std::nullopt);
    }

    m_signIn.setBooting(false);
    m_commons.notify();
}

// Restores the saved user only: no database is opened, no handlers are wired and no IM login is
// made. When a request is refused, the token is read again from the saved user instead of being
// renewed here.
QCoro::Task<void> SessionLifecycle::restoreForSubWindow()
{
    QPointer<SessionLifecycle> guard(this);
    m_signIn.setBooting(true);
    co_await m_signIn.restoreSavedUser();
    if (!guard)
        co_return;
    // The handler captures the guard and not `this`, as it may be called after this object is
    // gone; the answer is then a task giving false. The lambda is no coroutine itself, so its
    // captures need not last through a suspension.
    m_commons.restClient().onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return guard->m_signIn.reloadTokenFromMainWindow(std::move(usedToken));
    };
    m_signIn.setBooting(false);
    m_commons.notify();
}

void SessionLifecycle::wireImHandlers()
{
    if (!env().im)
        return;
    m_receive.wire();
    m_link.wire();
    m_messages.wire();
}

// --- signing in ----------------------------------------------------------------------

QCoro::Task<bool> SessionLifecycle::loginWithEmailCode(QString code, QString email,
                                                      std::optional<QString> referralCode, QString provider)
{
    // Two stages: the provider turns the code into an access token, then the IM login uses that
    // token. The paths that end with the object alive pass through endSignIn, which closes what
    // beginSignIn opened.
    QPointer<SessionLifecycle> guard(this);
    m_signIn.beginSignIn();
    bool ok = false;
    try {
        const EmailSignInService::ProviderSignIn provided =
            co_await m_emailSignIn.signInAtProvider(code, email, referralCode, provider);
        if (!guard)
            co_return false;
        if (!provided.accessToken) {
            // An empty error text is passed on as none, so that no blank message is set.
            m_signIn.endSignIn(provided.error.isEmpty() ? std::nullopt : std::optional<QString>(provided.error));
            co_return false;
        }
        ok = co_await loginHttpThenTcp(*provided.accessToken, email);
        if (!guard)
            co_return false;
        // The pending provider login is cleared only once the IM login has worked too; after a
        // failure it is kept.
        if (ok)
            m_emailSignIn.clearPendingHalventoLogin();
    } catch (const std::exception &e) {
        // An exception can also arrive after a suspension, so the guard is checked before members
        // are used here.
        if (!guard)
            co_return false;
        qv::log::line(qv::log::im(), u"", QStringLiteral("loginWithEmailCode error %1").arg(QString::fromUtf8(e.what())));
        m_signIn.setLastError(QString::fromUtf8(e.what()));
        ok = false;
    }
    m_signIn.endSignIn();
    co_return ok;
}

// The delegated flag is cleared only after the HTTP login has given its info; a failed one leaves
// the flag and the current user as they were.
QCoro::Task<bool> SessionLifecycle::loginHttpThenTcp(QString token, QString email)
{
    QPointer<SessionLifecycle> guard(this);
    std::optional<Json> info = co_await m_link.loginHttp(std::move(token), std::move(email));
    if (!guard || !info)
        co_return false;
    // A normal sign-in is never a delegated one.
    m_companion.clearDelegatedFlag();
    const bool entered = co_await enterWithAuthed(std::move(*info));
    co_return entered;
}

// Common end of the email and QR logins. The user is adopted and saved before the link is opened,
// so a false result from open leaves the new user in place, and reconnect can try again from
// there.
QCoro::Task<bool> SessionLifecycle::enterWithAuthed(Json info)
{
    QPointer<SessionLifecycle> guard(this);
    UserEntity user = UserEntity::fromJson(info);
    // Checked before anything is changed: info without a uid leaves the previous user signed in.
    if (user.userUid.isEmpty()) {
        m_signIn.setLastError(AppStrings::s(QStringLiteral("session.imNoUserId")));
        co_return false;
    }
    // Copied out because `user` is moved away on the next line, while the uid is still needed for
    // the database and the stores.
    const QString uid = user.userUid;
    m_signIn.adoptSignedInUser(std::move(user));
    co_await m_tokens.saveFromAuthed(std::move(info));
    if (!guard)
        co_return false;
    co_await m_signIn.persistLocalUser();
    if (!guard)
        co_return false;
    // The database is switched before failed sends and conversations are reloaded; in the other
    // order they would be read while the previous user's was open.
    if (ChatDatabase *db = env().database) {
        co_await db->switchUser(uid);
        if (!guard)
            co_return false;
        co_await m_messages.reloadFailedSends();
        if (!guard)
            co_return false;
    }
    // This user's chats before the roster is read: a group chat whose group the
    // server no longer lists is then known as left (as after a restart).
    m_conversations.clear();
    if (!co_await m_conversations.reload() || !guard)
        co_return false;
    m_conversations.reloadDrafts();
    m_signIn.switchUserStores(uid);
    const int code = co_await open();
    // No guard check is needed: open answers -1 when the object is gone, which gives false, and no
    // member is used here.
    co_return code == 0;
}

// Logs in without the provider: the refresh renews the IM token of the user already in memory,
// then open uses it. The chats are not reloaded first, unlike in enterWithAuthed, since the user
// stays the same.
QCoro::Task<bool> SessionLifecycle::restoreWithRefreshToken()
{
    if (!m_signIn.user())
        co_return false;
    QPointer<SessionLifecycle> guard(this);
    const bool refreshed = co_await m_tokens.refresh(true);
    if (!guard || !refreshed || !m_signIn.user())
        co_return false;
    m_signIn.switchUserStores(m_signIn.user()->userUid);
    const int code = co_await open();
    if (!guard)
        co_return false;
    // 1101 means the session was revoked: the user is signed out locally with that reason. Other
    // codes keep the user, so a later attempt is possible.
    if (code == 1101) {
        const QString revoked = AppStrings::s(QStringLiteral("md.sessionRevoked"));
        co_await forceLocalLogout(revoked);
    }
    co_return code == 0;
}

// Returns 0 on success, the link's own code when the TCP login fails, and -1 when the object was
// destroyed on the way. The timers start last, so a failed login starts none of them.
QCoro::Task<int> SessionLifecycle::open()
{
    QPointer<SessionLifecycle> guard(this);
    const int code = co_await m_link.loginTcp();
    if (!guard)
        co_return -1;
    if (code != 0)
        co_return code;
    co_await refreshRosterAndOffline();
    if (!guard)
        co_return -1;
    m_roster.startTimer();
    m_tokens.startTimer();
    m_companion.startDelegatedCredentialTimer();
    co_return 0;
}

// `generation` is handed back unchanged with the result, so the companion service can tell which
// QR login has ended. An exception becomes the general QR error text; its details go to the log
// only.
QCoro::Task<void> SessionLifecycle::completeQrLogin(Json authed, int generation)
{
    QPointer<SessionLifecycle> guard(this);
    bool ok = false;
    std::optional<QString> error;
    try {
        ok = co_await enterWithAuthed(std::move(authed));
        if (!guard)
            co_return;
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        qv::log::line(qv::log::im(), u"[多端] ", QStringLiteral("扫码登录失败: %1").arg(QString::fromUtf8(e.what())));
        error = AppStrings::s(QStringLiteral("md.qrError"));
    }
    m_signIn.endSignIn(std::move(error));
    m_companion.qrLoginEnded(generation, ok);
}

QCoro::Task<bool> SessionLifecycle::reconnect()
{
    // The flag is set further down before the first co_await, so a second call made during a
    // reconnection returns here and cannot log the link out again.
    if (m_link.reconnecting())
        co_return false;
    QPointer<SessionLifecycle> guard(this);
    // A development server that moved wrote its new addresses into the
    // configuration file: this attempt goes there.
    AppConfig::instance().reloadFileIfChanged();
    // Whether the transport logged in again by itself before this
    // reconnection's logout; none until that logout.
    std::optional<bool> relogging;
    // Ends a reconnection with `ok`, listeners told. A failure after the
    // logout leaves the transport as it was before: logging in again by
    // itself, what the server has not acknowledged still queued.
    const auto finish = [this, &relogging](bool ok) {
        // `relogging` is still empty when the attempt failed before the logout; the link was not
        // touched then and there is nothing to put back.
        if (!ok && relogging)
            m_link.reconnectFailed(*relogging);
        m_link.setReconnecting(false);
        m_commons.notify();
        return ok;
    };

    // A delegated credential reconnects by the refresh token alone, without asking for a saved
    // email or a provider token.
    if (m_companion.isDelegatedCredential() && m_signIn.user()) {
        m_link.setReconnecting(true);
        m_signIn.setLastError(std::nullopt);
        m_commons.notify(ServiceCommons::Link | ServiceCommons::SignIn);
        relogging = m_link.logoutForReconnect();
        const bool ok = co_await restoreWithRefreshToken();
        if (!guard)
            co_return false;
        if (!ok && !m_signIn.lastError())
            m_signIn.setLastError(connectFailedText());
        co_return finish(ok);
    }

    // Returns without `finish`, because the reconnecting flag has not been set yet.
    if (!hasText(m_signIn.savedLoginEmail())) {
        m_signIn.setLastError(noLocalLoginText());
        m_commons.notify(ServiceCommons::Link | ServiceCommons::SignIn);
        co_return false;
    }

    m_link.setReconnecting(true);
    m_signIn.setLastError(std::nullopt);
    m_commons.notify(ServiceCommons::Link | ServiceCommons::SignIn);
    bool ok = false;
    try {
        const bool valid = co_await m_emailSignIn.ensureJwtValid();
        if (!guard)
            co_return false;
        // The provider token is checked before the logout, so a failure here leaves the link as it
        // is.
        if (!valid)
            co_return finish(false);
        relogging = m_link.logoutForReconnect();
        const std::optional<QString> token = env().gate->currentAuthToken();
        if (!hasText(token)) {
            m_signIn.setLastError(noLocalLoginText());
            co_return finish(false);
        }
        const QString email = *m_signIn.savedLoginEmail();
        ok = co_await loginHttpThenTcp(*token, email);
        if (!guard)
            co_return false;
        if (!ok) {
            qv::log::line(qv::log::im(), u"",
                          QStringLiteral("reconnect IM failed: %1").arg(m_signIn.lastError().value_or(QString())));
            // The general text is set only if the login left none, so a more exact reason is kept.
            if (!m_signIn.lastError())
                m_signIn.setLastError(connectFailedText());
        }
    } catch (const std::exception &e) {
        if (!guard)
            co_return false;
        qv::log::line(qv::log::im(), u"", QStringLiteral("reconnect error: %1").arg(QString::fromUtf8(e.what())));
        m_signIn.setLastError(connectFailedText());
        ok = false;
    }
    co_return finish(ok);
}

// --- the roster and what was missed, sign-out ------------------------------------------

QCoro::Task<void> SessionLifecycle::refreshRosterAndOffline()
{
    // Order matters: the roster first, then the missed messages, then the conversations reloaded
    // from what those brought, and at last titles and sorting, which build on both.
    if (!m_signIn.user())
        co_return;
    QPointer<SessionLifecycle> guard(this);
    // A copy, since the user may change or be cleared while the calls below are suspended.
    const QString uid = m_signIn.user()->userUid;
    const bool alive = co_await m_roster.reload(uid);
    if (!guard || !alive)
        co_return;
    m_roster.refreshFriendRequests(); // the rail's count; not waited for
    // In PC mode the missed messages come by roaming from the server; otherwise the offline
    // messages are loaded.
    if (env().im && env().im->pcMode())
        co_await m_companion.roamFromServer(uid);
    else
        co_await m_receive.loadOffline(uid);
    if (!guard)
        co_return;
    if (!co_await m_conversations.reload() || !guard)
        co_return;
    co_await m_conversations.syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    m_conversations.sort();
    m_commons.notify();
}

// Signs out from the outside in: server, link, timers and tokens, memory, database, provider
// credentials, saved user. With `remote` false both server logouts are skipped and only local
// state is cleared.
QCoro::Task<void> SessionLifecycle::logout(bool remote)
{
    QPointer<SessionLifecycle> guard(this);
    // Both are taken at the start because the user and the delegated flag are cleared below, yet
    // still decide which servers are told.
    const std::optional<UserEntity> u = m_signIn.user();
    const bool delegated = m_companion.isDelegatedCredential();
    m_companion.stopQrLogin();
    m_companion.stopDelegatedCredentialTimer();

    if (u && remote) {
        Json body = Json::object();
        body["uid"] = qv::json::utf8(u->userUid);
        body["deviceInfo"] = qv::json::utf8(ImLinkService::kDeviceInfo);
        body["osType"] = "2";
        // Sent while the tokens are still held. A failure is only logged, so signing out also
        // works offline.
        const RestResponse reply = co_await m_commons.restClient().post(-2, -1, -1, body);
        if (!guard)
            co_return;
        if (reply.failed())
            qv::log::line(qv::log::im(), u"", QStringLiteral("logout HTTP: %1").arg(reply.error));
    }

    m_emailSignIn.clearPendingHalventoLogin();
    m_link.close();
    // The link's logout marked what the server had not taken failed in the
    // user's chats; they close now, and the line about it goes with them.
    if (m_signIn.lastErrorIs(QStringLiteral("chat.sendNotDelivered")))
        m_signIn.setLastError(std::nullopt);
    // Timers stop before the tokens are cleared, so that no tick starts work for the user who is
    // leaving.
    m_roster.stopTimer();
    m_tokens.stopTimer();
    co_await m_tokens.clear();
    if (!guard)
        co_return;

    // Memory is emptied before the database moves to "guest", so the old user's chats are not
    // shown over the guest's.
    m_signIn.clearUser();
    m_roster.clear();
    m_messages.clear();
    m_conversations.clear();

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

    // Read before clearAllCredentials. The provider is told only of a remote sign-out that was not
    // delegated; a delegated one leaves the provider's session alone.
    const std::optional<QString> partnerAccess = env().gate->halventoAccessTokenOrNil();
    if (partnerAccess && !delegated && remote) {
        const QString access = *partnerAccess;
        co_await m_emailSignIn.halventoAuthApi().logout(access);
        if (!guard)
            co_return;
    }
    co_await env().gate->clearAllCredentials();
    if (!guard)
        co_return;
    m_companion.clearDelegatedFlag();
    co_await m_signIn.forgetSavedUser();
    if (!guard)
        co_return;
    m_commons.notify();
}

// Does nothing without a user, so a repeated call after the user is cleared has no effect. No
// server is told, as logout runs with `remote` false.
QCoro::Task<void> SessionLifecycle::forceLocalLogout(QString reason)
{
    if (!m_signIn.user())
        co_return;
    QPointer<SessionLifecycle> guard(this);
    qv::log::line(qv::log::im(), u"[多端] ", QStringLiteral("本机会话已失效，回到登录页：%1").arg(reason));
    co_await logout(false);
    if (!guard)
        co_return;
    // Set after logout, which may reset the last error itself, so that the reason is what remains
    // to be shown.
    m_signIn.setLastError(reason);
    m_commons.notify();
}
