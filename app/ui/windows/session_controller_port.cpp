/*
 * Forwards the windows' calls to a SessionController that it doesn't own. The QPointer turns null
 * when the controller is destroyed; calls that need it then do nothing or return a neutral result,
 * except for clearing the history, which throws. Each coroutine copies the pointer into its own
 * frame and touches no member after suspending. installDefault() supplies the factory that
 * SessionPort::of() runs for a window without a port.
 */
#include "app/ui/windows/session_controller_port.h"

#include "app/im/session/session_controller.h"
#include "app/ui/app_image_cache.h"
#include "platform/window_context.h"

#include <stdexcept>

SessionControllerPort::SessionControllerPort(SessionController &session)
    : m_session(&session)
{
    connect(&session, &SessionController::changed, this, &SessionPort::changed);
}

void SessionControllerPort::installDefault()
{
    if (SessionPort::hasFactory())
        return;
    SessionPort::setFactory([](WindowContext &window) -> std::unique_ptr<SessionPort> {
        SessionController &session = SessionController::instance(window);
        session.setCachedImageEviction([](const QString &url) { AppImageCache::manager().remove(url); });
        return std::make_unique<SessionControllerPort>(session);
    });
}

QCoro::Task<void> SessionControllerPort::bootstrap()
{
    QPointer<SessionController> session = m_session;
    if (session)
        co_await session->bootstrap();
}

QCoro::Task<void> SessionControllerPort::restoreForSubWindow()
{
    QPointer<SessionController> session = m_session;
    if (session)
        co_await session->restoreForSubWindow();
}

bool SessionControllerPort::booting() const
{
    return m_session && m_session->booting();
}

bool SessionControllerPort::signedIn() const
{
    return m_session && m_session->user().has_value();
}

bool SessionControllerPort::hasSavedLogin() const
{
    // A signed-in user is enough, so this holds even when no login e-mail is saved.
    return m_session && (m_session->user().has_value() || m_session->savedLoginEmail().has_value());
}

bool SessionControllerPort::isQvVizoSession() const
{
    return m_session && m_session->isQvVizoSession();
}

QCoro::Task<void> SessionControllerPort::clearAllLocalChatHistory()
{
    QPointer<SessionController> session = m_session;
    // A quiet return would look like a cleared history, so the missing session is reported as a
    // failure; the exception surfaces where the caller awaits the task.
    if (!session)
        throw std::runtime_error("no session");
    co_await session->clearAllLocalChatHistory();
}

QCoro::Task<std::optional<HalventoProfile>> SessionControllerPort::fetchQvVizoProfile()
{
    QPointer<SessionController> session = m_session;
    if (!session)
        co_return std::nullopt;
    std::optional<HalventoProfile> profile = co_await session->fetchQvVizoProfile();
    co_return profile;
}

// `code` is taken by value so that the coroutine frame keeps it across the suspension. Without a
// session the result is a default-built one.
QCoro::Task<HalventoBindReferralResult> SessionControllerPort::bindQvVizoReferral(QString code)
{
    QPointer<SessionController> session = m_session;
    if (!session)
        co_return HalventoBindReferralResult {};
    HalventoBindReferralResult result = co_await session->bindQvVizoReferral(code);
    co_return result;
}

QString SessionControllerPort::describeReferralBind(const HalventoBindReferralResult &result) const
{
    // A static function of the controller, so it also works after the controller is gone.
    return SessionController::describeReferralBind(result);
}
