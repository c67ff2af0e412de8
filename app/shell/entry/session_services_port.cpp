/*
 * Lets the shell drive a window's SessionServices through the SessionPort interface, forwarding
 * the same calls as SessionControllerPort and also giving the main window's session its
 * notification icons. Control goes down through the methods to the session's parts, and news comes
 * back through two signals, changed() and qrChanged(), after which readers ask for the current
 * values. The maker in hooks() prepares the session before the port exists. Each coroutine that
 * needs the session holds it weakly and returns or throws early when it is gone.
 */
#include "app/shell/entry/session_services_port.h"

#include "app/im/account/halvento_auth_api.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/sign_in_state.h"
#include "app/notify/notification_avatar.h"
#include "app/shell/home/moments_shell.h"
#include "app/ui/app_image_cache.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#include "app/im/session/roster_service.h"
#endif

#include <stdexcept>

SessionServicesPort::SessionServicesPort(SessionServices &session)
    : m_session(&session)
{
    // Sign-in, the link, the unread total and the roster; not stored
    // messages or upload ticks alone.
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // Any one of the four bits lets the signal through; a report with none of them, such as
        // upload ticks alone, is dropped. This keeps frequent message traffic from making the
        // pages re-read everything.
        if (what & (SessionServices::SignIn | SessionServices::Link | SessionServices::Conversations
                    | SessionServices::Roster))
            Q_EMIT changed();
    });
    // Connected signal to signal, so the login page can follow the QR state without a changed()
    // for each step.
    connect(&session.companion(), &CompanionDeviceService::qrChanged, this, &SessionPort::qrChanged);
}

SessionPortHooks SessionServicesPort::hooks()
{
    SessionPortHooks hooks;
    // The steps depend on each other: the call router goes in ahead of the session, the callbacks
    // are set on the finished session, and the moments feed comes after it.
    hooks.make = [](WindowContext &window) -> std::unique_ptr<SessionPort> {
#ifdef QV_HAVE_CALLS
        if (window.isMain())
            CallFeature::installSignalRouter(window); // before the session takes the window's call handler
#endif
        SessionServices &session = SessionServices::forWindow(window);
        // Links the session to the shared image cache by URL. Nothing is captured, so the callback
        // does not depend on the window or the port staying alive.
        session.setCachedImageEviction([](const QString &url) { AppImageCache::manager().remove(url); });
        // The icon maker gets two ways into the same image cache: a lookup by URL alone, and a
        // request that also takes headers. Only the main window's session is given one; sessions
        // of other windows are left without.
        if (window.isMain())
            session.setNotificationIcon(NotificationAvatar::iconFromImageCache(
                [](const QString &url) { return AppImageCache::manager().cachedFile(url); },
                [](QString url, QVariantMap headers) { return AppImageCache::manager().file(url, headers); }));
        // Every window's moments feed, right after its session.
        MomentsShell::attach(window);
        // The unique_ptr owns the port alone; the session belongs to the window's side and may end
        // before the port does.
        return std::make_unique<SessionServicesPort>(session);
    };
    return hooks;
}

QCoro::Task<void> SessionServicesPort::bootstrap()
{
    // Taken before the await so that the frame holds a weak reference and does not keep the
    // session alive.
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->lifecycle().bootstrap();
}

QCoro::Task<void> SessionServicesPort::restoreForSubWindow()
{
    // The counterpart of bootstrap() for secondary windows; it too ends quietly without a session.
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->lifecycle().restoreForSubWindow();
}

bool SessionServicesPort::booting() const
{
    // The && turns a missing session into false, the pattern of the yes/no readers below.
    return m_session && m_session->signIn().booting();
}

bool SessionServicesPort::signedIn() const
{
    // Having a user is what counts, so the answer stays true while the link is down or
    // reconnecting.
    return m_session && m_session->user().has_value();
}

bool SessionServicesPort::hasSavedLogin() const
{
    // True as soon as one of the two is known: the signed-in user, or the email kept from an
    // earlier login.
    return m_session && (m_session->user().has_value() || m_session->signIn().savedLoginEmail().has_value());
}

bool SessionServicesPort::isQvVizoSession() const
{
    return m_session && m_session->signIn().isQvVizoSession();
}

QCoro::Task<void> SessionServicesPort::clearAllLocalChatHistory()
{
    QPointer<SessionServices> session = m_session;
    // Thrown inside a coroutine, so it surfaces when the caller awaits the task, not at the call
    // itself.
    if (!session)
        throw std::runtime_error("no session");
    co_await session->conversations().clearAllLocalChatHistory();
}

QCoro::Task<std::optional<HalventoProfile>> SessionServicesPort::fetchQvVizoProfile()
{
    QPointer<SessionServices> session = m_session;
    // No session and no profile look alike to the caller: both give nullopt.
    if (!session)
        co_return std::nullopt;
    std::optional<HalventoProfile> profile = co_await session->emailSignIn().fetchQvVizoProfile();
    co_return profile;
}

QCoro::Task<HalventoBindReferralResult> SessionServicesPort::bindQvVizoReferral(QString code)
{
    QPointer<SessionServices> session = m_session;
    // The caller gets a result object in every case and can pass it to describeReferralBind()
    // without checking first.
    if (!session)
        co_return HalventoBindReferralResult {};
    HalventoBindReferralResult result = co_await session->emailSignIn().bindQvVizoReferral(code);
    co_return result;
}

QString SessionServicesPort::describeReferralBind(const HalventoBindReferralResult &result) const
{
    return EmailSignInService::describeReferralBind(result);
}

std::optional<QString> SessionServicesPort::lastError() const
{
    // Nullopt stands both for no error and for no session.
    return m_session ? m_session->signIn().lastError() : std::nullopt;
}

bool SessionServicesPort::sendingCode() const
{
    return m_session && m_session->emailSignIn().sendingCode();
}

bool SessionServicesPort::signingIn() const
{
    return m_session && m_session->signIn().signingIn();
}

int SessionServicesPort::codeCooldownSeconds() const
{
    // Without a session a full 60 is returned, where other numeric readers fall back to 0; a
    // caller that counts down sees a wait, not a code ready to be asked for.
    return m_session ? m_session->emailSignIn().codeCooldownSeconds() : 60;
}

std::optional<QString> SessionServicesPort::savedLoginEmail() const
{
    return m_session ? m_session->signIn().savedLoginEmail() : std::nullopt;
}

QString SessionServicesPort::qrState() const
{
    return m_session ? m_session->companion().qrState() : QString();
}

std::optional<QString> SessionServicesPort::qrPayload() const
{
    // Read on demand; qrChanged() tells when it is worth asking again.
    return m_session ? m_session->companion().qrPayload() : std::nullopt;
}

std::optional<QString> SessionServicesPort::qrScannedNickname() const
{
    return m_session ? m_session->companion().qrScannedNickname() : std::nullopt;
}

void SessionServicesPort::startQrLogin()
{
    // The loop runs until it ends by itself or stopQrLogin(); its state is
    // read through qrState().
    if (m_session)
        m_session->companion().startQrLogin();
}

void SessionServicesPort::stopQrLogin()
{
    // Does nothing without a session, so a page may call it while closing whatever the state.
    if (m_session)
        m_session->companion().stopQrLogin();
}

// Email and provider are copies held in the coroutine frame, so the caller's strings may go away
// while the request runs.
QCoro::Task<bool> SessionServicesPort::sendEmailCode(QString email, QString provider)
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return false;
    QCoro::Task<bool> task = session->emailSignIn().sendEmailCode(email, provider);
    // Past this await the session may have been destroyed. Only the local result is used
    // afterwards, which is why no second check is needed.
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<bool> SessionServicesPort::loginWithEmailCode(QString code, QString email,
                                                            std::optional<QString> referral, QString provider)
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return false;
    // Signing in is a lifecycle step, while sending the code and probing belong to the email
    // service.
    QCoro::Task<bool> task = session->lifecycle().loginWithEmailCode(code, email, referral, provider);
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<LoginEntryConfig> SessionServicesPort::fetchLoginEntry()
{
    // A static request, open to a login page that has no session.
    QCoro::Task<LoginEntryConfig> task = HalventoAuthApi::fetchLoginEntry();
    LoginEntryConfig entry = co_await task;
    co_return entry;
}

QCoro::Task<std::optional<bool>> SessionServicesPort::probeEmailLogin()
{
    QPointer<SessionServices> session = m_session;
    // Three outcomes reach the caller: true, false, or nullopt when nothing could be found out, as
    // here.
    if (!session)
        co_return std::nullopt;
    QCoro::Task<std::optional<bool>> task = session->emailSignIn().halventoAuthApi().probeEmailLogin();
    std::optional<bool> available = co_await task;
    co_return available;
}

std::optional<UserEntity> SessionServicesPort::user() const
{
    return m_session ? m_session->user() : std::nullopt;
}

QList<Conversation> SessionServicesPort::conversations() const
{
    // Without a session the list is empty, the same as for an account with no conversations.
    return m_session ? m_session->conversations().list() : QList<Conversation>{};
}

int SessionServicesPort::unreadFriendRequests() const
{
    return m_session ? m_session->roster().unreadFriendRequests() : 0;
}

bool SessionServicesPort::isConversationMuted(int alarmType, const QString &dataId) const
{
    // An unknown state counts as not muted when there is no session.
    return m_session && m_session->conversations().isConversationMuted(alarmType, dataId);
}

bool SessionServicesPort::reconnecting() const
{
    return m_session && m_session->link().reconnecting();
}

bool SessionServicesPort::imOnline() const
{
    // Asked of the session itself, whereas reconnecting() asks its link, so the two are separate
    // answers and not opposites.
    return m_session && m_session->imOnline();
}

QCoro::Task<void> SessionServicesPort::refreshRosterAndOffline()
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return;
    QCoro::Task<void> task = session->lifecycle().refreshRosterAndOffline();
    co_await task;
}

QCoro::Task<bool> SessionServicesPort::reconnect()
{
    QPointer<SessionServices> session = m_session;
    // Reported like a failed attempt; the caller does not learn that none was made.
    if (!session)
        co_return false;
    QCoro::Task<bool> task = session->lifecycle().reconnect();
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<void> SessionServicesPort::logout()
{
    QPointer<SessionServices> session = m_session;
    // Logging out without a session counts as done and raises no error, unlike clearing the
    // history.
    if (!session)
        co_return;
    QCoro::Task<void> task = session->lifecycle().logout();
    co_await task;
}

void SessionServicesPort::refreshRosterProfiles()
{
    // Starts the refresh without waiting for it. If the roster then changes, partsChanged with the
    // Roster bit leads to changed().
    if (m_session)
        m_session->roster().refreshProfiles();
}

QCoro::Task<std::optional<Conversation>> SessionServicesPort::ensureFriendConversation(FriendEntity friendEntity)
{
    QPointer<SessionServices> session = m_session;
    // The only source of nullopt here, as the service itself gives back a plain Conversation that
    // co_return wraps.
    if (!session)
        co_return std::nullopt;
    QCoro::Task<Conversation> task = session->conversations().ensureFriendConversation(friendEntity);
    Conversation conversation = co_await task;
    co_return conversation;
}
