/*
 * Adapts the session's services to the interface the profile screens use. Most calls go straight
 * to the roster, lifecycle, conversation or sign-in service, and their separate notifications are
 * merged into one changed signal. Friend commands go to RosterApi, and a successful answer to a
 * request is also reported to the roster service. The port keeps references to the session and the
 * moments client without owning them, so both must outlive it.
 */
#include "app/social/profile/profile_port.h"

#include "app/im/api/friend_req_unread_store.h"
#include "app/im/api/roster_api.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/session/roster_service.h"

QString ProfilePort::myUid() const
{
    const std::optional<UserEntity> u = user();
    return u ? u->userUid : QString();
}

FriendEntity ProfilePort::freshest(const FriendEntity &friendEntity) const
{
    // A linear search by uid. Someone not in the roster comes back as passed in, so callers always
    // get a usable entity.
    const QList<FriendEntity> roster = friends();
    for (const FriendEntity &f : roster)
        if (f.userUid == friendEntity.userUid)
            return f;
    return friendEntity;
}

SessionProfilePort::SessionProfilePort(SessionServices &session, MomentsApi &moments, QObject *parent)
    : ProfilePort(parent), m_session(session), m_moments(moments)
{
    // The user, the roster and the mutes.
    connect(&session, &SessionServices::partsChanged, this, [this](unsigned what) {
        // partsChanged carries a bit mask; a change touching neither the roster nor the sign-in is
        // not passed on.
        if (what & (SessionServices::Roster | SessionServices::SignIn))
            Q_EMIT changed();
    });
    // Mute changes arrive as the same signal, so listeners have to read again whatever they show.
    connect(&session.conversations(), &ConversationService::mutesChanged, this, &ProfilePort::changed);
}

std::optional<UserEntity> SessionProfilePort::user() const
{
    return m_session.user();
}

QList<FriendEntity> SessionProfilePort::friends() const
{
    return m_session.roster().friends();
}

RestClient &SessionProfilePort::restClient()
{
    return m_session.restClient();
}

std::optional<QString> SessionProfilePort::displayMail() const
{
    return m_session.signIn().displayMail();
}

bool SessionProfilePort::isConversationMuted(int alarmType, const QString &id) const
{
    return m_session.conversations().isConversationMuted(alarmType, id);
}

QCoro::Task<void> SessionProfilePort::setConversationMuted(int alarmType, QString id, bool muted)
{
    return m_session.conversations().setConversationMuted(alarmType, std::move(id), muted);
}

QCoro::Task<void> SessionProfilePort::refreshRosterAndOffline()
{
    return m_session.lifecycle().refreshRosterAndOffline();
}

QCoro::Task<bool> SessionProfilePort::updateNickname(QString text)
{
    return m_session.roster().updateNickname(std::move(text));
}

QCoro::Task<bool> SessionProfilePort::updateWhatsUp(QString text)
{
    return m_session.roster().updateWhatsUp(std::move(text));
}

QCoro::Task<bool> SessionProfilePort::updateAvatarFromJpeg(QByteArray jpeg)
{
    return m_session.roster().updateAvatarFromJpeg(std::move(jpeg));
}

QCoro::Task<void> SessionProfilePort::logout()
{
    return m_session.lifecycle().logout();
}

qint64 SessionProfilePort::readWatermark(const QString &uid)
{
    return FriendReqUnreadStore(m_session.environment().prefs).readWatermark(uid);
}

void SessionProfilePort::markRead(const QString &uid, qint64 time)
{
    FriendReqUnreadStore(m_session.environment().prefs).markRead(uid, time);
    // Runs after the watermark is written, so the roster service refreshes its requests against
    // the new value.
    m_session.roster().refreshFriendRequests();
}

int SessionProfilePort::sendAddFriendRequest(std::optional<QString> greeting, QString friendUid, QString myUid)
{
    return RosterApi::sendAddFriendRequest(greeting, friendUid, myUid);
}

int SessionProfilePort::agreeFriendRequest(QString myNickname, QString myUid, QString requesterUid)
{
    // The API takes the requester first and the nickname last, the reverse of this method. All
    // three are QStrings, so the compiler would not notice a mix-up.
    const int code = RosterApi::agreeFriendRequest(requesterUid, myUid, myNickname);
    // Only code 0 marks the request as answered; after any other code the roster service is told
    // nothing and the caller gets the code.
    if (code == 0)
        m_session.roster().requestAnswered(requesterUid);
    return code;
}

int SessionProfilePort::rejectFriendRequest(QString myNickname, QString myUid, QString requesterUid)
{
    // Same reversed argument order and same rule for code 0 as in agreeFriendRequest.
    const int code = RosterApi::rejectFriendRequest(requesterUid, myUid, myNickname);
    if (code == 0)
        m_session.roster().requestAnswered(requesterUid);
    return code;
}
