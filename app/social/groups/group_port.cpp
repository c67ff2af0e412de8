/*
 * Answers the group screens' questions by forwarding to the session's services and turns the
 * session's signals into the port's two. Nothing is cached, so each call reads what the session
 * holds at that moment. The port keeps a reference to the session, which therefore has to outlive
 * it.
 */
#include "app/social/groups/group_port.h"

#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/roster_service.h"

// Goes through the virtual user(), so another port gets this for free; with nobody signed in the
// result is a null string.
QString GroupPort::myUid() const
{
    const std::optional<UserEntity> u = user();
    return u ? u->userUid : QString();
}

QString GroupPort::myToken() const
{
    const std::optional<UserEntity> u = user();
    return u ? u->token : QString();
}

SessionGroupPort::SessionGroupPort(SessionServices &session, QObject *parent)
    : GroupPort(parent), m_session(session)
{
    // The user, the roster and the mutes.
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // `what` is a set of bits, and one matching bit is enough. A change that touches neither
        // the roster nor the sign-in emits nothing here.
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
    // This and the next connection bind to the service objects the session returns now, so both
    // must exist when the port is constructed.
    connect(&session.conversations(), &ConversationService::mutesChanged, this, &GroupPort::changed);
    connect(&session.roster(), &RosterService::groupNoticed, this, &GroupPort::groupChanged);
}

bool SessionGroupPort::hasLeftGroup(const QString &groupId) const
{
    return m_session.roster().hasLeftGroup(groupId);
}

std::optional<UserEntity> SessionGroupPort::user() const
{
    return m_session.user();
}

QList<FriendEntity> SessionGroupPort::friends() const
{
    return m_session.roster().friends();
}

RestClient &SessionGroupPort::restClient()
{
    return m_session.restClient();
}

bool SessionGroupPort::isConversationMuted(int alarmType, const QString &id) const
{
    return m_session.conversations().isConversationMuted(alarmType, id);
}

// `id` is taken by value: the coroutine frame then owns it, and a caller's string may go away
// while the call is suspended.
QCoro::Task<void> SessionGroupPort::setConversationMuted(int alarmType, QString id, bool muted)
{
    co_await m_session.conversations().setConversationMuted(alarmType, std::move(id), muted);
}

void SessionGroupPort::rememberMyGroupAdmin(const QString &groupId, bool isAdmin)
{
    m_session.roster().rememberMyGroupAdmin(groupId, isAdmin);
}

QCoro::Task<void> SessionGroupPort::refreshRosterAndOffline()
{
    co_await m_session.lifecycle().refreshRosterAndOffline();
}
