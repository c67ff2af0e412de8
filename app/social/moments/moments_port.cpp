/*
 * Adapts the window's SessionServices to the MomentsPort interface by forwarding each read to it,
 * so the answers are as current as the session itself.
 */
#include "app/social/moments/moments_port.h"

#include "app/im/session/session_services.h"
#include "app/im/session/roster_service.h"

SessionMomentsPort::SessionMomentsPort(SessionServices &session, QObject *parent)
    : MomentsPort(parent), m_session(session)
{
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // `what` is a bit mask, so one signal can name several parts.
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
}

std::optional<UserEntity> SessionMomentsPort::user() const
{
    return m_session.user();
}

QList<FriendEntity> SessionMomentsPort::friends() const
{
    return m_session.roster().friends();
}

RestClient &SessionMomentsPort::restClient()
{
    return m_session.restClient();
}
