/*
 * Answers the contacts page's questions by passing them on to the parts of SessionServices:
 * roster, lifecycle, conversations, REST client and preferences. It stores no session data itself,
 * so each getter reads the current state, and the page learns from changed() and requestsChanged()
 * when to read again.
 */
#include "app/chat/contacts/session_contacts_port.h"

#include "app/im/api/friend_req_unread_store.h"
#include "app/im/api/roster_api.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/roster_service.h"

SessionContactsPort::SessionContactsPort(SessionServices &controller, QObject *parent)
    : ContactsPort(parent)
    , m_controller(controller)
{
    // `what` is a set of flags and one overlapping bit is enough; changes to other parts alone are
    // not passed on.
    connect(&controller, &SessionServices::partsChanged, this, [this](unsigned what) {
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
    connect(&controller.roster(), &RosterService::friendRequestsChanged, this, &ContactsPort::requestsChanged);
}

QString SessionContactsPort::userUid() const
{
    // There may be no user, so the pointer is tested before it is read.
    return m_controller.user() ? m_controller.user()->userUid : QString();
}

QString SessionContactsPort::token() const
{
    return m_controller.user() ? m_controller.user()->token : QString();
}

QList<FriendEntity> SessionContactsPort::friends() const
{
    return m_controller.roster().friends();
}

QList<GroupEntity> SessionContactsPort::groups() const
{
    return m_controller.roster().groups();
}

QCoro::Task<void> SessionContactsPort::refreshRosterProfiles()
{
    // Hands back the roster's own task without wrapping it in another coroutine.
    return m_controller.roster().refreshProfiles();
}

QCoro::Task<void> SessionContactsPort::refreshRosterAndOffline()
{
    return m_controller.lifecycle().refreshRosterAndOffline();
}

QCoro::Task<Conversation> SessionContactsPort::ensureFriendConversation(FriendEntity friendEntity)
{
    return m_controller.conversations().ensureFriendConversation(std::move(friendEntity));
}

QCoro::Task<Conversation> SessionContactsPort::ensureGroupConversation(GroupEntity group)
{
    return m_controller.conversations().ensureGroupConversation(std::move(group));
}

QCoro::Task<std::optional<QList<FriendRequestEntity>>> SessionContactsPort::queryFriendRequests(QString uid)
{
    // `api` is a local of this coroutine and so stays alive while the query is awaited.
    RosterApi api(m_controller.restClient());
    QCoro::Task<QList<FriendRequestEntity>> query = api.queryFriendRequests(uid);
    QList<FriendRequestEntity> requests = co_await query;
    // Requests answered meanwhile are gone, whatever the server still lists.
    co_return std::optional<QList<FriendRequestEntity>>(m_controller.roster().pendingRequests(std::move(requests)));
}

QCoro::Task<std::optional<qint64>> SessionContactsPort::readWatermark(QString uid)
{
    // Nothing is awaited here; the task form only meets the interface, and the result always holds
    // a value.
    const qint64 watermark = FriendReqUnreadStore(m_controller.environment().prefs).readWatermark(uid);
    co_return watermark;
}
