#include "app/im/session/session_controller.h"

#include "app/core/db/chat_favorites_store.h"
#include "app/core/models/epoch_clamp.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/call_record_service.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/receive_service.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/sign_in_state.h"
#include "platform/log.h"

#include <QDateTime>
#include <QPointer>

#include <exception>

namespace {

bool hasText(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

} // namespace

SessionController::SessionController(SessionEnvironment env, QObject *parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_rest(std::make_unique<RestClient>())
{
    Q_ASSERT(m_env.gate);
    m_signIn = std::make_unique<SignInState>(*this);
    m_emailSignIn = std::make_unique<EmailSignInService>(*this);
    m_tokens = std::make_unique<ImTokenService>(*this);
    m_link = std::make_unique<ImLinkService>(*this);
    m_roster = std::make_unique<RosterService>(*this);
    m_conversations = std::make_unique<ConversationService>(*this);
    m_receive = std::make_unique<ReceiveService>(*this);
    m_messages = std::make_unique<MessageService>(*this);
    m_companion = std::make_unique<CompanionDeviceService>(*this);
    m_callRecords = std::make_unique<CallRecordService>(*this);
}

SessionController::~SessionController() = default;

const std::optional<UserEntity> &SessionController::user() const
{
    return m_signIn->user();
}

const std::optional<QString> &SessionController::lastError() const
{
    return m_signIn->lastError();
}

bool SessionController::imOnline() const
{
    return m_link->online();
}

bool SessionController::reconnecting() const
{
    return m_link->reconnecting();
}

QCoro::Task<bool> SessionController::reconnect()
{
    return m_link->reconnect();
}

qint64 SessionController::nowMs() const
{
    return m_env.nowMs ? m_env.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime SessionController::localTimeAt(qint64 stamp)
{
    const qint64 ms = clampEpochMs(stamp);
    const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

void SessionController::noteMessagesChanged(unsigned also)
{
    m_conversations->bumpRevision();
    notifyListeners(Messages | Conversations | also);
}

void SessionController::notifyListeners(unsigned what)
{
    if (what & SignIn)
        Q_EMIT m_signIn->signInChanged();
    if (what & Link)
        Q_EMIT m_link->linkChanged();
    if (what & Conversations)
        Q_EMIT m_conversations->conversationsChanged();
    if (what & Roster)
        Q_EMIT m_roster->changed();
    if (what & Messages)
        Q_EMIT m_conversations->messagesChanged();
    if (what & Uploads)
        Q_EMIT m_messages->uploadsChanged();
    Q_EMIT partsChanged(what);
    if (m_env.setBadge)
        m_env.setBadge(m_conversations->unreadTotal());
}

QCoro::Task<void> SessionController::bootstrap()
{
    QPointer<SessionController> guard(this);
    m_signIn->setBooting(true);
    notifyListeners();

    if (ChatDatabase *db = m_env.database) {
        const DbStatus opened = co_await db->init();
        if (!guard)
            co_return;
        if (!opened)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database init failed: %1").arg(opened.error()));
    }
    const bool restoredUser = co_await m_signIn->restoreSavedUser();
    if (!guard)
        co_return;
    if (restoredUser)
        notifyListeners();

    if (ChatDatabase *db = m_env.database) {
        const std::optional<UserEntity> &u = m_signIn->user();
        const QString uid = u && !u->userUid.isEmpty() ? u->userUid : QStringLiteral("guest");
        const DbStatus switched = co_await db->switchUser(uid);
        if (!guard)
            co_return;
        if (!switched)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database switch failed: %1").arg(switched.error()));
        co_await m_messages->reloadFailedSends();
        if (!guard)
            co_return;
    }
    m_conversations->clear();
    m_conversations->reloadDrafts();
    if (!co_await m_conversations->reload() || !guard)
        co_return;

    wireImHandlers();
    m_tokens->hookRestClient();

    const std::optional<QString> token = m_env.gate->currentAuthToken();
    const bool delegated = m_companion->isDelegatedCredential();
    bool autoLogin = false;
    const std::optional<QString> savedLoginEmail = m_signIn->savedLoginEmail();
    if (!delegated && hasText(savedLoginEmail) && hasText(token)) {
        try {
            autoLogin = co_await m_emailSignIn->ensureJwtValid();
            if (!guard)
                co_return;
            if (autoLogin) {
                const QString current = m_env.gate->currentAuthToken().value_or(QString());
                const bool ok = co_await m_link->loginHttpThenTcp(current, *savedLoginEmail);
                if (!guard)
                    co_return;
                if (!ok)
                    qv::log::line(qv::log::im(), u"", QStringLiteral("auto login IM failed: %1").arg(m_signIn->lastError().value_or(QString())));
            }
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("auto login failed: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!guard)
            co_return;
    }

    if (!autoLogin && !m_link->online() && m_signIn->user()) {
        const bool restored = co_await m_link->restoreWithRefreshToken();
        if (!guard)
            co_return;
        if (restored)
            m_signIn->setLastError(std::nullopt);
    }

    m_signIn->setBooting(false);
    notifyListeners();
}

QCoro::Task<void> SessionController::restoreForSubWindow()
{
    QPointer<SessionController> guard(this);
    m_signIn->setBooting(true);
    co_await m_signIn->restoreSavedUser();
    if (!guard)
        co_return;
    m_rest->onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return guard->m_signIn->reloadTokenFromMainWindow(std::move(usedToken));
    };
    m_signIn->setBooting(false);
    notifyListeners();
}

void SessionController::wireImHandlers()
{
    if (!m_env.im)
        return;
    m_receive->wire();
    m_link->wire();
    m_messages->wire();
}

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    if (!m_signIn->user())
        co_return;
    QPointer<SessionController> guard(this);
    const QString uid = m_signIn->user()->userUid;
    const bool alive = co_await m_roster->reload(uid);
    if (!guard || !alive)
        co_return;
    if (m_env.im && m_env.im->pcMode())
        co_await m_companion->roamFromServer(uid);
    else
        co_await m_receive->loadOffline(uid);
    if (!guard)
        co_return;
    if (!co_await m_conversations->reload() || !guard)
        co_return;
    co_await m_conversations->syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    m_conversations->sort();
    notifyListeners();
}

QCoro::Task<void> SessionController::logout(bool remote)
{
    QPointer<SessionController> guard(this);
    const std::optional<UserEntity> u = m_signIn->user();
    const bool delegated = m_companion->isDelegatedCredential();
    m_companion->stopQrLogin();
    m_companion->stopDelegatedCredentialTimer();

    if (u && remote) {
        Json body = Json::object();
        body["uid"] = qv::json::utf8(u->userUid);
        body["deviceInfo"] = qv::json::utf8(ImLinkService::kDeviceInfo);
        body["osType"] = "2";
        const RestResponse reply = co_await m_rest->post(-2, -1, -1, body);
        if (!guard)
            co_return;
        if (reply.failed())
            qv::log::line(qv::log::im(), u"", QStringLiteral("logout HTTP: %1").arg(reply.error));
    }

    m_emailSignIn->clearPendingHalventoLogin();
    m_link->close();
    m_roster->stopTimer();
    m_tokens->stopTimer();
    co_await m_tokens->clear();
    if (!guard)
        co_return;

    m_signIn->clearUser();
    m_roster->clear();
    m_messages->clear();
    m_conversations->clear();

    if (ChatDatabase *db = m_env.database) {
        const QString guest = QStringLiteral("guest");
        co_await db->switchUser(guest);
        if (!guard)
            co_return;
    }
    if (m_env.favorites)
        m_env.favorites->clearMemory();
    if (m_env.mutes)
        m_env.mutes->switchUser(QStringLiteral("guest"));
    if (m_env.clearMediaCaches)
        m_env.clearMediaCaches();

    const std::optional<QString> partnerAccess = m_env.gate->halventoAccessTokenOrNil();
    if (partnerAccess && !delegated && remote) {
        const QString access = *partnerAccess;
        co_await m_emailSignIn->halventoAuthApi().logout(access);
        if (!guard)
            co_return;
    }
    co_await m_env.gate->clearAllCredentials();
    if (!guard)
        co_return;
    m_companion->clearDelegatedFlag();
    co_await m_signIn->forgetSavedUser();
    if (!guard)
        co_return;
    notifyListeners();
}

QCoro::Task<void> SessionController::forceLocalLogout(QString reason)
{
    if (!m_signIn->user())
        co_return;
    QPointer<SessionController> guard(this);
    qv::log::line(qv::log::im(), u"[多端] ", QStringLiteral("本机会话已失效，回到登录页：%1").arg(reason));
    co_await logout(false);
    if (!guard)
        co_return;
    m_signIn->setLastError(reason);
    notifyListeners();
}
