#include "app/im/session/session_controller.h"

#include "app/core/db/chat_favorites_store.h"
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
#include "app/im/session/roster_service.h"
#include "platform/log.h"

#include <QDateTime>
#include <QPointer>

#include <exception>

namespace {

const QString kSavedLoginEmail = QStringLiteral("saved_login_email");

bool hasText(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

} // namespace

struct SessionController::ReceiveBurst
{
    explicit ReceiveBurst(ChatDatabase &db)
        : batch(db)
    {
    }
    ChatDatabase::Batch batch;
};

SessionController::SessionController(SessionEnvironment env, QObject *parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_rest(std::make_unique<RestClient>()),
      m_savedUser(m_env.prefs, m_env.secrets)
{
    Q_ASSERT(m_env.gate);
    m_emailSignIn = std::make_unique<EmailSignInService>(*this);
    m_tokens = std::make_unique<ImTokenService>(*this);
    m_link = std::make_unique<ImLinkService>(*this);
    m_roster = std::make_unique<RosterService>(*this);
    m_conversations = std::make_unique<ConversationService>(*this);
    m_messages = std::make_unique<MessageService>(*this);
    m_companion = std::make_unique<CompanionDeviceService>(*this);
    m_callRecords = std::make_unique<CallRecordService>(*this);
}

SessionController::~SessionController()
{
    unwireImHandlers();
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

void SessionController::beginSignIn()
{
    m_signingIn = true;
    m_lastError.reset();
    notifyListeners(SignIn | Link);
}

void SessionController::endSignIn(std::optional<QString> error)
{
    if (error)
        m_lastError = std::move(error);
    m_signingIn = false;
    notifyListeners();
}

void SessionController::rememberLoginEmail(const QString &email)
{
    m_savedLoginEmail = email;
    m_env.prefs.setString(kSavedLoginEmail, email);
}

void SessionController::noteMessagesChanged(unsigned also)
{
    m_conversations->bumpRevision();
    notifyListeners(Messages | Conversations | also);
}

void SessionController::notifyListeners(unsigned what)
{
    if (what & SignIn)
        Q_EMIT signInChanged();
    if (what & Link)
        Q_EMIT linkChanged();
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

std::optional<QString> SessionController::displayMail() const
{
    const QString primary = m_user ? m_user->userMail.value_or(QString()) : QString();
    return AuthProviderGate::displayableMail(primary, m_savedLoginEmail.value_or(QString()));
}

std::optional<QString> SessionController::quorvexJwt() const
{
    return m_env.gate->quorvexJwtOrNil();
}

bool SessionController::isQvVizoSession() const
{
    return m_env.gate->isHalventoSession();
}

void SessionController::switchUserStores(const QString &uid)
{
    if (m_env.favorites)
        m_env.favorites->switchUser(uid);
    if (m_env.mutes)
        m_env.mutes->switchUser(uid);
}

QCoro::Task<bool> SessionController::restoreSavedUser()
{
    QPointer<SessionController> guard(this);
    m_savedLoginEmail = m_env.prefs.contains(kSavedLoginEmail)
                            ? std::optional<QString>(m_env.prefs.getString(kSavedLoginEmail))
                            : std::nullopt;
    co_await m_env.gate->hydrate();
    if (!guard)
        co_return false;
    std::optional<UserEntity> saved = co_await m_savedUser.load();
    if (!guard || !saved)
        co_return false;
    m_user = saved;
    m_rest->token = saved->token;
    co_return true;
}

QCoro::Task<void> SessionController::bootstrap()
{
    QPointer<SessionController> guard(this);
    m_booting = true;
    notifyListeners();

    if (ChatDatabase *db = m_env.database) {
        const DbStatus opened = co_await db->init();
        if (!guard)
            co_return;
        if (!opened)
            qv::log::line(qv::log::im(), u"", QStringLiteral("chat database init failed: %1").arg(opened.error()));
    }
    const bool restoredUser = co_await restoreSavedUser();
    if (!guard)
        co_return;
    if (restoredUser)
        notifyListeners();

    if (ChatDatabase *db = m_env.database) {
        const QString uid = m_user && !m_user->userUid.isEmpty() ? m_user->userUid : QStringLiteral("guest");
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
    if (!delegated && hasText(m_savedLoginEmail) && hasText(token)) {
        try {
            autoLogin = co_await m_emailSignIn->ensureJwtValid();
            if (!guard)
                co_return;
            if (autoLogin) {
                const QString current = m_env.gate->currentAuthToken().value_or(QString());
                const bool ok = co_await m_link->loginHttpThenTcp(current, *m_savedLoginEmail);
                if (!guard)
                    co_return;
                if (!ok)
                    qv::log::line(qv::log::im(), u"", QStringLiteral("auto login IM failed: %1").arg(m_lastError.value_or(QString())));
            }
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("auto login failed: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!guard)
            co_return;
    }

    if (!autoLogin && !m_link->online() && m_user) {
        const bool restored = co_await m_link->restoreWithRefreshToken();
        if (!guard)
            co_return;
        if (restored)
            m_lastError.reset();
    }

    m_booting = false;
    notifyListeners();
}

QCoro::Task<void> SessionController::restoreForSubWindow()
{
    QPointer<SessionController> guard(this);
    m_booting = true;
    co_await restoreSavedUser();
    if (!guard)
        co_return;
    m_rest->onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return guard->reloadTokenFromMainWindow(std::move(usedToken));
    };
    m_booting = false;
    notifyListeners();
}

void SessionController::wireImHandlers()
{
    ImClient *im = m_env.im;
    if (!im)
        return;
    QPointer<SessionController> guard(this);
    im->onMessage = [guard](const QString &fp, const QString &from, const QString &content, qint64 typeu) {
        if (guard)
            guard->onImMessage(fp, from, content, typeu);
    };
    im->onMessageBurstBegin = [guard]() {
        if (guard)
            guard->beginReceiveBurst();
    };
    im->onMessageBurstEnd = [guard]() { return !guard || guard->endReceiveBurst(); };
    m_link->wire();
    m_messages->wire();
}

void SessionController::unwireImHandlers()
{
    // The callbacks hold only a weak reference; clearing them keeps the IM
    // client from calling into a later controller's place by accident.
    if (ImClient *im = m_env.im; im && im->onMessage) {
        im->onMessage = nullptr;
        im->onMessageBurstBegin = nullptr;
        im->onMessageBurstEnd = nullptr;
    }
}

void SessionController::beginReceiveBurst()
{
    if (!m_receiveBurst && m_env.database && m_env.database->isOpen())
        m_receiveBurst = std::make_unique<ReceiveBurst>(*m_env.database);
}

bool SessionController::endReceiveBurst()
{
    if (!m_receiveBurst)
        return true;
    const bool committed = m_receiveBurst->batch.commit();
    m_receiveBurst.reset();
    if (!committed)
        qv::log::line(qv::log::im(), QStringLiteral("【IM收包】"), QStringLiteral("received messages not committed; left unacknowledged"));
    return committed;
}

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    if (!m_user)
        co_return;
    QPointer<SessionController> guard(this);
    const QString uid = m_user->userUid;
    const bool alive = co_await m_roster->reload(uid);
    if (!guard || !alive)
        co_return;
    if (m_env.im && m_env.im->pcMode())
        co_await m_companion->roamFromServer(uid);
    else
        co_await loadOffline(uid);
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
    const std::optional<UserEntity> u = m_user;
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

    m_user.reset();
    m_rest->token.reset();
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
    co_await m_savedUser.remove();
    if (!guard)
        co_return;
    notifyListeners();
}

QCoro::Task<void> SessionController::forceLocalLogout(QString reason)
{
    if (!m_user)
        co_return;
    QPointer<SessionController> guard(this);
    qv::log::line(qv::log::im(), u"[多端] ", QStringLiteral("本机会话已失效，回到登录页：%1").arg(reason));
    co_await logout(false);
    if (!guard)
        co_return;
    m_lastError = reason;
    notifyListeners();
}
