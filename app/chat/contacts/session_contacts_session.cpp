/*
 * Implements the ContactsSession interface on top of SessionServices, with the roster,
 * conversation and lifecycle services doing the work. Reads go straight through to the current
 * state, and two signal connections made in the constructor tell listeners when that state has
 * changed. Friend requests take a longer path: they are fetched over REST and then filtered by the
 * roster.
 */
#include "app/chat/contacts/session_contacts_session.h"

#include "app/im/api/friend_req_unread_store.h"
#include "app/im/api/roster_api.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/roster_service.h"

SessionContactsSession::SessionContactsSession(SessionServices &controller, QObject *parent)
    : ContactsSession(parent)
    , m_controller(controller)
{
    // A notice may cover several parts at once, so the flags are tested by mask and not for
    // equality. With `this` as context, the connection ends with this object.
    connect(&controller, &SessionServices::partsChanged, this, [this](unsigned what) {
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
    connect(&controller.roster(), &RosterService::friendRequestsChanged, this, &ContactsSession::requestsChanged);
}

QString SessionContactsSession::userUid() const
{
    return m_controller.user() ? m_controller.user()->userUid : QString();
}

QString SessionContactsSession::token() const
{
    // Gives an empty string while nobody is signed in.
    return m_controller.user() ? m_controller.user()->token : QString();
}

QList<FriendEntity> SessionContactsSession::friends() const
{
    return m_controller.roster().friends();
}

QList<GroupEntity> SessionContactsSession::groups() const
{
    return m_controller.roster().groups();
}

QCoro::Task<void> SessionContactsSession::refreshRosterProfiles()
{
    return m_controller.roster().refreshProfiles();
}

QCoro::Task<void> SessionContactsSession::refreshRosterAndOffline()
{
    return m_controller.lifecycle().refreshRosterAndOffline();
}

QCoro::Task<Conversation> SessionContactsSession::ensureFriendConversation(FriendEntity friendEntity)
{
    // The friend arrives by value, so it can be moved on without touching the caller's copy.
    return m_controller.conversations().ensureFriendConversation(std::move(friendEntity));
}

QCoro::Task<Conversation> SessionContactsSession::ensureGroupConversation(GroupEntity group)
{
    return m_controller.conversations().ensureGroupConversation(std::move(group));
}

QCoro::Task<std::optional<QList<FriendRequestEntity>>> SessionContactsSession::queryFriendRequests(QString uid)
{
    RosterApi api(m_controller.restClient());
    QCoro::Task<QList<FriendRequestEntity>> query = api.queryFriendRequests(uid);
    // The filter below must run after this wait, so that it sees the answers given while the query
    // was under way.
    QList<FriendRequestEntity> requests = co_await query;
    // Requests answered meanwhile are gone, whatever the server still lists.
    co_return std::optional<QList<FriendRequestEntity>>(m_controller.roster().pendingRequests(std::move(requests)));
}

QCoro::Task<std::optional<qint64>> SessionContactsSession::readWatermark(QString uid)
{
    // The store is a temporary made for this single read, and the preferences are consulted on
    // every call.
    const qint64 watermark = FriendReqUnreadStore(m_controller.environment().prefs).readWatermark(uid);
    co_return watermark;
}
