#pragma once

// The group API of one group as the information panel uses it: the details
// and the member pages, the member searches of the admin and transfer
// dialogs, every membership, profile and administration request, the local
// mute and the roster refresh after leaving. The panel renders what this
// answers and reports what the user asked for; requests carry the signed-in
// user read afresh and the user's alias from the details last read.
//
// An edit answers the server's reply text, none when it refused or failed;
// GroupService::isDone() tells a "1" reply.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"
#include "app/im/api/api_records.h"
#include "app/im/api/group_api.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class GroupPort;

class GroupService : public QObject
{
    Q_OBJECT
public:
    using Reply = std::optional<QString>;

    GroupService(GroupPort &session, QString gid, QObject *parent = nullptr);

    const QString &gid() const { return m_gid; }
    QString myUid() const;
    QString myToken() const;
    std::optional<UserEntity> user() const;
    QList<FriendEntity> friends() const;
    // The user's name in this group: the alias of the last details, else the nickname.
    QString myNicknameInGroup() const;
    static bool isDone(const Reply &reply);
    // The name a member goes by here: the user's remark for a friend, else
    // the alias in the group, else the nickname. Every group screen names
    // members through it.
    QString memberName(const GroupMemberInfo &member) const;
    // The user is no longer a member (left, removed, or the group dismissed).
    bool hasLeft() const;

    // --- reads ------------------------------------------------------------------------
    // The details (none on failure); the session learns the user's admin flag.
    QCoro::Task<std::optional<GroupInfo>> details();
    QCoro::Task<GroupMemberPage> members(int offset);
    // The first page of the admin dialogs, the user left out.
    QCoro::Task<QList<GroupMemberInfo>> otherMembers();
    // Pages of matching members (the user left out) until a short page, the
    // total, or the search cap collected before a request.
    QCoro::Task<QList<GroupMemberInfo>> searchOtherMembers(QString keyword);

    // --- the local mute and the roster ---------------------------------------------------
    bool isMuted() const;
    QCoro::Task<void> setMuted(bool muted);
    QCoro::Task<void> refreshRoster();

    // --- membership and profile edits -------------------------------------------------
    QCoro::Task<Reply> invite(QList<FriendEntity> friends);
    QCoro::Task<Reply> remove(GroupMemberInfo member);
    QCoro::Task<Reply> leave();
    QCoro::Task<Reply> setMyAlias(QString alias);
    QCoro::Task<Reply> rename(QString name);
    QCoro::Task<Reply> setNotice(QString notice);

    // --- administration ---------------------------------------------------------------
    QCoro::Task<Reply> setMuteAll(bool value);
    QCoro::Task<Reply> setNoAddFriend(bool value);
    QCoro::Task<Reply> setRetentionDays(int days);
    QCoro::Task<Reply> setAdmin(GroupMemberInfo member, bool value);
    QCoro::Task<Reply> transferOwner(GroupMemberInfo member);
    QCoro::Task<Reply> dismiss();

signals:
    // The session's state changed (a roster read brought remarks or names).
    void sessionChanged();
    // The server told this group's chat that the group changed.
    void groupChanged();

private:
    QPointer<GroupPort> m_session;
    // Over the session's REST client; used only while the session is there.
    GroupApi m_api;
    QString m_gid;
    std::optional<GroupInfo> m_details;
};
