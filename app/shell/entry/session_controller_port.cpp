/*
 * Adapts a window's SessionServices to the SessionPort interface that the shell's pages talk to.
 * State is read through to the session at each call and not copied here, so a listener to
 * changed() reads the new values by asking again. Actions are coroutines that forward to the
 * session's lifecycle, sign-in or conversation parts. A missing session is an expected case: reads
 * then give a neutral fallback and most actions end early. hooks() supplies the maker that wires
 * up a window's session and wraps it in a port.
 */
#include "app/shell/entry/session_controller_port.h"

#include "app/im/account/halvento_auth_api.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/im_link_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/sign_in_state.h"
#include "app/shell/home/moments_shell.h"
#include "app/ui/app_image_cache.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#include "app/im/session/roster_service.h"
#endif

#include <stdexcept>

SessionControllerPort::SessionControllerPort(SessionServices &session)
    : m_session(&session)
{
    // Sign-in, the link, the unread total and the roster; not stored
    // messages or upload ticks alone.
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // `what` is a set of bits, and one match is enough: a change of the roster together with
        // stored messages still passes. changed() carries no detail, so listeners such as
        // QuorvexDesktopApp::follow() read the state again.
        if (what & (SessionServices::SignIn | SessionServices::Link | SessionServices::Conversations
                    | SessionServices::Roster))
            Q_EMIT changed();
    });
    // Passed on separately from changed(), so progress of the QR sign-in does not by itself make
    // every listener re-read the session.
    connect(&session.companion(), &CompanionDeviceService::qrChanged, this, &SessionPort::qrChanged);
}

SessionPortHooks SessionControllerPort::hooks()
{
    SessionPortHooks hooks;
    // Runs once per port made. The order inside matters: signal router, session, then the moments
    // feed that builds on the session.
    hooks.make = [](WindowContext &window) -> std::unique_ptr<SessionPort> {
#ifdef QV_HAVE_CALLS
        if (window.isMain())
            CallFeature::installSignalRouter(window); // before the session takes the window's call handler
#endif
        SessionServices &session = SessionServices::forWindow(window);
        // The callback captures nothing, so it stays valid however long the session keeps it, even
        // past the port's own life.
        session.setCachedImageEviction([](const QString &url) { AppImageCache::manager().remove(url); });
        // Every window's moments feed, right after its session.
        MomentsShell::attach(window);
        // The port is handed a reference to the session and does not own it, which is why the
        // methods below check for its absence.
        return std::make_unique<SessionControllerPort>(session);
    };
    return hooks;
}

QCoro::Task<void> SessionControllerPort::bootstrap()
{
    // The local QPointer lives in the coroutine frame. Without a session the task just completes,
    // with nothing started.
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->lifecycle().bootstrap();
}

QCoro::Task<void> SessionControllerPort::restoreForSubWindow()
{
    QPointer<SessionServices> session = m_session;
    if (session)
        co_await session->lifecycle().restoreForSubWindow();
}

bool SessionControllerPort::booting() const
{
    // False without a session, as is signedIn(), so the root page then shows the login page and
    // not an endless splash.
    return m_session && m_session->signIn().booting();
}

bool SessionControllerPort::signedIn() const
{
    // Depends on the user record alone, not on the link: a lost connection leaves the user signed
    // in and the home page in place. imOnline() and reconnecting() tell about the link.
    return m_session && m_session->user().has_value();
}

bool SessionControllerPort::hasSavedLogin() const
{
    // Either a user already restored or a remembered email counts; during boot this picks the
    // "splash.loggingIn" text.
    return m_session && (m_session->user().has_value() || m_session->signIn().savedLoginEmail().has_value());
}

bool SessionControllerPort::isQvVizoSession() const
{
    return m_session && m_session->signIn().isQvVizoSession();
}

QCoro::Task<void> SessionControllerPort::clearAllLocalChatHistory()
{
    QPointer<SessionServices> session = m_session;
    // A void task has no result to report with, so the missing session is thrown and reaches the
    // caller at its co_await. Returning quietly would look like a cleared history.
    if (!session)
        throw std::runtime_error("no session");
    co_await session->conversations().clearAllLocalChatHistory();
}

QCoro::Task<std::optional<HalventoProfile>> SessionControllerPort::fetchQvVizoProfile()
{
    QPointer<SessionServices> session = m_session;
    // The same empty value the service may give itself, so a caller cannot tell a missing session
    // from a missing profile.
    if (!session)
        co_return std::nullopt;
    std::optional<HalventoProfile> profile = co_await session->emailSignIn().fetchQvVizoProfile();
    co_return profile;
}

QCoro::Task<HalventoBindReferralResult> SessionControllerPort::bindQvVizoReferral(QString code)
{
    QPointer<SessionServices> session = m_session;
    // A default-made result stands for "no session"; it can go through describeReferralBind() like
    // any other.
    if (!session)
        co_return HalventoBindReferralResult {};
    HalventoBindReferralResult result = co_await session->emailSignIn().bindQvVizoReferral(code);
    co_return result;
}

QString SessionControllerPort::describeReferralBind(const HalventoBindReferralResult &result) const
{
    // A static call, so it works without a session too.
    return EmailSignInService::describeReferralBind(result);
}

std::optional<QString> SessionControllerPort::lastError() const
{
    return m_session ? m_session->signIn().lastError() : std::nullopt;
}

bool SessionControllerPort::sendingCode() const
{
    return m_session && m_session->emailSignIn().sendingCode();
}

bool SessionControllerPort::signingIn() const
{
    return m_session && m_session->signIn().signingIn();
}

int SessionControllerPort::codeCooldownSeconds() const
{
    // The one reader whose fallback is not empty, zero or false: without a session it reports 60
    // seconds, not 0.
    return m_session ? m_session->emailSignIn().codeCooldownSeconds() : 60;
}

std::optional<QString> SessionControllerPort::savedLoginEmail() const
{
    return m_session ? m_session->signIn().savedLoginEmail() : std::nullopt;
}

QString SessionControllerPort::qrState() const
{
    // An empty string means there is no session to ask.
    return m_session ? m_session->companion().qrState() : QString();
}

std::optional<QString> SessionControllerPort::qrPayload() const
{
    return m_session ? m_session->companion().qrPayload() : std::nullopt;
}

std::optional<QString> SessionControllerPort::qrScannedNickname() const
{
    return m_session ? m_session->companion().qrScannedNickname() : std::nullopt;
}

void SessionControllerPort::startQrLogin()
{
    // The loop runs until it ends by itself or stopQrLogin(); its state is
    // read through qrState().
    if (m_session)
        m_session->companion().startQrLogin();
}

void SessionControllerPort::stopQrLogin()
{
    if (m_session)
        m_session->companion().stopQrLogin();
}

// The arguments are taken by value because a coroutine may outlive the caller's strings; the
// copies stay in its frame until the task ends.
QCoro::Task<bool> SessionControllerPort::sendEmailCode(QString email, QString provider)
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return false;
    QCoro::Task<bool> task = session->emailSignIn().sendEmailCode(email, provider);
    // The session is not touched after this point. Code added below the await would have to check
    // `session` again, as it may be gone by then.
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<bool> SessionControllerPort::loginWithEmailCode(QString code, QString email,
                                                            std::optional<QString> referral, QString provider)
{
    // Goes through the lifecycle and not the email service that sent the code.
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return false;
    QCoro::Task<bool> task = session->lifecycle().loginWithEmailCode(code, email, referral, provider);
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<LoginEntryConfig> SessionControllerPort::fetchLoginEntry()
{
    // Needs no session, unlike the other coroutines here, so the login page can ask for it at any
    // time.
    QCoro::Task<LoginEntryConfig> task = HalventoAuthApi::fetchLoginEntry();
    LoginEntryConfig entry = co_await task;
    co_return entry;
}

QCoro::Task<std::optional<bool>> SessionControllerPort::probeEmailLogin()
{
    QPointer<SessionServices> session = m_session;
    // Keeps "could not ask" apart from a plain false, which is an answer from the probe.
    if (!session)
        co_return std::nullopt;
    QCoro::Task<std::optional<bool>> task = session->emailSignIn().halventoAuthApi().probeEmailLogin();
    std::optional<bool> available = co_await task;
    co_return available;
}

std::optional<UserEntity> SessionControllerPort::user() const
{
    return m_session ? m_session->user() : std::nullopt;
}

QList<Conversation> SessionControllerPort::conversations() const
{
    // The list is returned by value; a later change in the session is seen by calling again.
    return m_session ? m_session->conversations().list() : QList<Conversation>{};
}

int SessionControllerPort::unreadFriendRequests() const
{
    return m_session ? m_session->roster().unreadFriendRequests() : 0;
}

bool SessionControllerPort::isConversationMuted(int alarmType, const QString &dataId) const
{
    return m_session && m_session->conversations().isConversationMuted(alarmType, dataId);
}

bool SessionControllerPort::reconnecting() const
{
    return m_session && m_session->link().reconnecting();
}

bool SessionControllerPort::imOnline() const
{
    return m_session && m_session->imOnline();
}

QCoro::Task<void> SessionControllerPort::refreshRosterAndOffline()
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return;
    QCoro::Task<void> task = session->lifecycle().refreshRosterAndOffline();
    co_await task;
}

QCoro::Task<bool> SessionControllerPort::reconnect()
{
    QPointer<SessionServices> session = m_session;
    // False covers a missing session as well as an attempt that did not succeed.
    if (!session)
        co_return false;
    QCoro::Task<bool> task = session->lifecycle().reconnect();
    const bool ok = co_await task;
    co_return ok;
}

QCoro::Task<void> SessionControllerPort::logout()
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return;
    QCoro::Task<void> task = session->lifecycle().logout();
    co_await task;
}

void SessionControllerPort::refreshRosterProfiles()
{
    // Not awaited and without a result; a roster change that follows reaches listeners through the
    // Roster bit of partsChanged.
    if (m_session)
        m_session->roster().refreshProfiles();
}

QCoro::Task<std::optional<Conversation>> SessionControllerPort::ensureFriendConversation(FriendEntity friendEntity)
{
    QPointer<SessionServices> session = m_session;
    if (!session)
        co_return std::nullopt;
    // The service returns a plain Conversation, which co_return wraps. So nullopt here means just
    // that there was no session; an error in the service comes out as an exception.
    QCoro::Task<Conversation> task = session->conversations().ensureFriendConversation(friendEntity);
    Conversation conversation = co_await task;
    co_return conversation;
}
