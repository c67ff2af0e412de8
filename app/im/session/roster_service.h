#pragma once

// The roster of one window's session: the user's friends and groups with
// their periodic refresh, the groups the user left, group creation and
// members, friend requests coming in, and the user's own profile (nickname,
// signature, avatar). Owned by the window's SessionServices after the IM
// link; main thread only.

#include "app/core/json/json.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/im/api/api_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

class SessionServices;
struct SessionEnvironment;

class RosterService : public QObject
{
    Q_OBJECT
public:
    explicit RosterService(SessionServices &session, QObject *parent = nullptr);
    Q_DISABLE_COPY(RosterService)

    const QList<FriendEntity> &friends() const { return m_friends; }
    const QList<GroupEntity> &groups() const { return m_groups; }
    // The group of the roster with id `id`, or null.
    const GroupEntity *groupById(const QString &id) const;
    // The group's name or the friend's display name, when the roster has them.
    std::optional<QString> nameOf(bool isGroup, const QString &id) const;
    // The user is no longer a member of the group: a roster load no longer
    // held it while its conversation was listed (left, removed or dismissed).
    // Its chat is read-only; sends to it are refused without a request.
    bool hasLeftGroup(const QString &groupId) const { return m_leftGroups.contains(groupId); }
    // The in-memory roster (tests and fixtures).
    void setRoster(QList<FriendEntity> friends, QList<GroupEntity> groups);

    // Friends, then groups of `uid` read again; the time of the load is kept.
    // False when the service went away meanwhile.
    QCoro::Task<bool> reload(QString uid);
    // Friends and groups only; does nothing within 12 s of the last roster
    // load (the roster timer calls it every 45 s).
    QCoro::Task<void> refreshProfiles();
    // A message of a group the roster does not list yet (the user was just
    // added to it): the group list is read again, at most once per group in
    // the roster's throttle period, so the chat gets the group's name.
    QCoro::Task<void> learnUnknownGroup(QString groupId);
    // A one-to-one message from a uid the roster does not list (a friend the
    // server made since the roster was read, as a new account's first call):
    // the friend list is read again, at most once per uid in the throttle
    // period, so the chat gets the sender's name and avatar.
    QCoro::Task<void> learnUnknownFriend(QString uid);
    // A notice of the server in a group's chat (members, name, announcement
    // or admins changed): the group list is read again at once, conversation
    // titles follow, then groupNoticed(groupId) tells the group's screens.
    QCoro::Task<void> onGroupNotice(QString groupId);
    // A friend request to or from the user was made or answered: the roster
    // is read again, then friendRequestsChanged().
    QCoro::Task<void> onFriendCommand(qint64 typeu);

    // Friend requests the user received and has not seen yet (the rail's
    // Contacts badge); see refreshFriendRequests().
    int unreadFriendRequests() const { return m_unreadRequests; }
    // The received requests read again and the unseen ones counted (newer
    // than the watermark the requests panel keeps); the roster notifies when
    // the count changed.
    QCoro::Task<void> refreshFriendRequests();
    // The user accepted or declined the request of `uid`: it leaves the lists
    // at once (not when the server's list catches up), then
    // friendRequestsChanged().
    void requestAnswered(const QString &uid);
    // `requests` without those the user answered in this session.
    QList<FriendRequestEntity> pendingRequests(QList<FriendRequestEntity> requests) const;
    // A friend's nickname seen on a received message; the friend's new
    // display name when it changed.
    std::optional<QString> renameFriend(const QString &uid, const std::optional<QString> &nickname);

    // A group of the user and `members`; its conversation, or none with the
    // session's lastError() set.
    QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members);
    // The group panel reports whether the user administers the group.
    void rememberMyGroupAdmin(const QString &groupId, bool isAdmin);
    // The first 200 members of the group (empty on failure).
    QCoro::Task<QList<GroupMemberInfo>> loadGroupMembers(QString groupId);
    // Marks the message with fingerprint `sourceFp` as one of the group's
    // shared materials: the server's answer ("1" added, "2" owner only, ...),
    // none when it could not be asked or did not answer.
    QCoro::Task<std::optional<QString>> markGroupShare(QString groupId, QString sourceFp);

    // Profile changes; false for every refusal (no user, a name of more than
    // 20 or a signature of more than 50 characters, blank text, a refused
    // request). Blank or too long texts send nothing.
    QCoro::Task<bool> updateNickname(QString name);
    QCoro::Task<bool> updateWhatsUp(QString text);
    QCoro::Task<bool> updateAvatarFromJpeg(QByteArray jpeg);

    void startTimer();
    void stopTimer();
    std::optional<qint64> lastRefreshMs() const { return m_lastRefresh; }
    const QTimer &timer() const { return m_timer; }
    // Sign-out: no friends, groups or lookups are kept.
    void clear();

    // The timer's period (tests scale it).
    int refreshIntervalMs = 45'000;

Q_SIGNALS:
    // Friends, groups or left groups changed.
    void changed();
    // A friend request to or from the user was made, accepted or declined
    // (the roster is already read again when this comes).
    void friendRequestsChanged();
    // The group's details changed on the server (see onGroupNotice()); the
    // roster is already read again when this comes.
    void groupNoticed(const QString &groupId);

private:
    // The roster list the service returns for `uid` (an empty list when it has
    // none); none when the reply is unsuccessful or its return value empty, or
    // the service went away meanwhile.
    QCoro::Task<std::optional<QList<Json>>> fetchList(int processorId, int jobDispatchId, int actionId, QString uid);
    QCoro::Task<void> loadFriends(QString uid);
    QCoro::Task<void> loadGroups(QString uid);
    void evictAvatarCache(const QString &uid, const QString &oldAvatar);
    QCoro::Task<bool> updateProfileText(QString text, int maxLength, int actionId, QString field, QString logPrefix);
    const SessionEnvironment &env() const;

    SessionServices &m_session;
    QList<FriendEntity> m_friends;
    QList<GroupEntity> m_groups;
    // Groups the user no longer belongs to (see hasLeftGroup()).
    QSet<QString> m_leftGroups;
    // When each unknown group was last looked up (see learnUnknownGroup()).
    QHash<QString, qint64> m_unknownGroupLookups;
    QHash<QString, qint64> m_unknownFriendLookups;
    int m_unreadRequests = 0;
    int m_requestsGeneration = 0;
    // Requests answered in this session, by requester uid.
    QSet<QString> m_answeredRequests;
    QTimer m_timer;
    std::optional<qint64> m_lastRefresh;
};
