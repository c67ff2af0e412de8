/*
 * Adapts the window's SessionServices to the MomentsSession interface: reads are forwarded at the
 * time of the call and nothing is cached here.
 */
#include "app/social/moments/moments_session.h"

#include "app/im/session/session_services.h"
#include "app/im/session/roster_service.h"

SessionMomentsSession::SessionMomentsSession(SessionServices &session, QObject *parent)
    : MomentsSession(parent), m_session(session)
{
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // A bit test, not an equality: a change naming both parts still emits changed() once.
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
}

std::optional<UserEntity> SessionMomentsSession::user() const
{
    return m_session.user();
}

QList<FriendEntity> SessionMomentsSession::friends() const
{
    return m_session.roster().friends();
}

RestClient &SessionMomentsSession::restClient()
{
    return m_session.restClient();
}
