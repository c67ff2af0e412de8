/*
 * Forwards the session's state and its start, end and reconnection to the window's services,
 * keeping no state of its own. The services' partsChanged() is passed on as the controller's own
 * signal, so pages need to listen to one object only.
 */
#include "app/im/session/session_controller.h"

#include "app/im/session/im_link_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/sign_in_state.h"

SessionController::SessionController(SessionServices &services, QObject *parent)
    : QObject(parent),
      m_services(services)
{
    connect(&services, &SessionServices::partsChanged, this, &SessionController::partsChanged);
}

SessionController::~SessionController() = default;

const std::optional<QString> &SessionController::lastError() const
{
    return m_services.signIn().lastError();
}

bool SessionController::reconnecting() const
{
    return m_services.link().reconnecting();
}

QCoro::Task<void> SessionController::bootstrap()
{
    // The lifecycle's task is returned as it is, here and in the methods below. No coroutine of
    // the controller is involved, so the work does not depend on the controller staying alive.
    return m_services.lifecycle().bootstrap();
}

QCoro::Task<void> SessionController::restoreForSubWindow()
{
    return m_services.lifecycle().restoreForSubWindow();
}

QCoro::Task<void> SessionController::logout(bool remote)
{
    return m_services.lifecycle().logout(remote);
}

QCoro::Task<void> SessionController::forceLocalLogout(QString reason)
{
    return m_services.lifecycle().forceLocalLogout(std::move(reason));
}

QCoro::Task<bool> SessionController::reconnect()
{
    return m_services.lifecycle().reconnect();
}

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    return m_services.lifecycle().refreshRosterAndOffline();
}
