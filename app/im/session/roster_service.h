#pragma once

// The roster of one window's session: the user's friends and groups with
// their periodic refresh, the groups the user left, group creation and
// members, friend requests coming in, and the user's own profile (nickname,
// signature, avatar). The conversation list (made after it) follows its names
// on namesReloaded() and tells it which group chats exist; main thread only.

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

#include <functional>
#include <optional>

class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class RosterService : public QObject
{
    Q_OBJECT
public:
    RosterService(ServiceCommons &commons, SignInState &signIn, QObject *parent = nullptr);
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
    // The server refused a message to the group because the user is not a
    // member: it counts as left until a roster load lists it again.
    void markGroupLeft(const QString &groupId);
    // The in-memory roster (tests and fixtures).
    void setRoster(QList<FriendEntity> friends, QList<GroupEntity> groups);
    // The groups the user has a chat with (the conversation list's): a group
    // list read again that no longer holds one of them marks it left.
    void setGroupChats(std::function<QSet<QString>()> groupChats) { m_groupChats = std::move(groupChats); }

    // Friends, then groups of `uid` read again; the time of the load is kept.
    // False when the service went away meanwhile.
    QCoro::Task<bool> reload(QString uid);
    // Friends and groups only; does nothing within 12 s of the last roster
    // load (the roster timer calls it every 45 s).
    QCoro::Task<void> refreshProfiles();
    // A message of a group the roster does not list yet (the user was just
    // added to it), or a one-to-one message from a uid it does not list (a
    // friend the server made since the roster was read, as a new account's
    // first call): the group or friend list is read again, at most once per
    // id in the roster's throttle period, so the chat gets the name (and the
    // sender's avatar).
    QCoro::Task<void> learnUnknown(bool isGroup, QString id);
    // A notice of the server in a group's chat (members, name, announcement
    // or admins changed): the group list is read again at once, conversation
    // titles follow, then groupNoticed(groupId) tells the group's screens.
    // A group the user is in again is no longer left; one the user was
    // removed from keeps its composer: the next message tells, refused by
    // the server, as does the next roster refresh.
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

    // A group of the user and `members` made on the server and added to the
    // roster; none with the sign-in state's lastError() set
    // (ConversationService::createGroup() opens its conversation).
    QCoro::Task<std::optional<GroupEntity>> createGroup(QList<FriendEntity> members);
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
    // Friends or groups were read again outside a session refresh (the
    // timer, an unknown sender, a group notice): conversation titles follow
    // before the roster's notification.
    void namesReloaded();

private:
    // The roster list the service returns for `uid` (an empty list when it has
    // none); none when the reply is unsuccessful or its return value empty, or
    // the service went away meanwhile.
    QCoro::Task<std::optional<QList<Json>>> fetchList(int processorId, int jobDispatchId, int actionId, QString uid);
    QCoro::Task<void> loadFriends(QString uid);
    // Groups the answer no longer holds count as left unless `judgeLeft` is
    // false; groups it holds are never left.
    QCoro::Task<void> loadGroups(QString uid, bool judgeLeft = true);
    void evictAvatarCache(const QString &uid, const QString &oldAvatar);
    // namesReloaded(), then the roster's and the conversations' notification.
    void announceNames();
    QCoro::Task<bool> updateProfileText(QString text, int maxLength, int actionId, QString field, QString logPrefix);
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    std::function<QSet<QString>()> m_groupChats;
    QList<FriendEntity> m_friends;
    QList<GroupEntity> m_groups;
    // Groups the user no longer belongs to (see hasLeftGroup()).
    QSet<QString> m_leftGroups;
    // When each unknown group or friend was last looked up (see
    // learnUnknown()), by "g:" or "f:" and the id.
    QHash<QString, qint64> m_unknownLookups;
    int m_unreadRequests = 0;
    int m_requestsGeneration = 0;
    // Requests answered in this session, by requester uid.
    QSet<QString> m_answeredRequests;
    QTimer m_timer;
    std::optional<qint64> m_lastRefresh;
};
