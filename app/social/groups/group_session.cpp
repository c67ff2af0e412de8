/*
 * Serves the group screens from one SessionServices: calls about the user, the roster and the
 * mutes go to the matching service, and nothing is cached here. The base class derives uid and
 * token from user(), so an implementation supplies just that one. In the other direction, signals
 * of the session, the conversations and the roster come out as changed() or groupChanged().
 */
#include "app/social/groups/group_session.h"

#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/roster_service.h"

// Empty when nobody is signed in; callers such as GroupShareService::loadMore() test for that
// before sending a request.
QString GroupSession::myUid() const
{
    const std::optional<UserEntity> u = user();
    return u ? u->userUid : QString();
}

QString GroupSession::myToken() const
{
    const std::optional<UserEntity> u = user();
    return u ? u->token : QString();
}

SessionGroupSession::SessionGroupSession(SessionServices &session, QObject *parent)
    : GroupSession(parent), m_session(session)
{
    // The user, the roster and the mutes.
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // `what` is a bit mask, so one notification may name several parts; changed() still goes
        // out once for it, and not at all when neither bit is set.
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
    // Mute changes don't arrive through partsChanged here, so they get their own connection to the
    // same changed() signal.
    connect(&session.conversations(), &ConversationService::mutesChanged, this, &GroupSession::changed);
    connect(&session.roster(), &RosterService::groupNoticed, this, &GroupSession::groupChanged);
}

bool SessionGroupSession::hasLeftGroup(const QString &groupId) const
{
    return m_session.roster().hasLeftGroup(groupId);
}

std::optional<UserEntity> SessionGroupSession::user() const
{
    return m_session.user();
}

QList<FriendEntity> SessionGroupSession::friends() const
{
    return m_session.roster().friends();
}

RestClient &SessionGroupSession::restClient()
{
    return m_session.restClient();
}

bool SessionGroupSession::isConversationMuted(int alarmType, const QString &id) const
{
    return m_session.conversations().isConversationMuted(alarmType, id);
}

QCoro::Task<void> SessionGroupSession::setConversationMuted(int alarmType, QString id, bool muted)
{
    co_await m_session.conversations().setConversationMuted(alarmType, std::move(id), muted);
}

void SessionGroupSession::rememberMyGroupAdmin(const QString &groupId, bool isAdmin)
{
    m_session.roster().rememberMyGroupAdmin(groupId, isAdmin);
}

QCoro::Task<void> SessionGroupSession::refreshRosterAndOffline()
{
    co_await m_session.lifecycle().refreshRosterAndOffline();
}
