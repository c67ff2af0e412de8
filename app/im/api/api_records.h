#pragma once

// Reply records of the roster and group APIs. Readers never fail: missing or
// malformed values become the defaults given per field.

#include "app/core/json/json.h"

#include <QList>
#include <QString>

#include <optional>

// A pending friend request, newest first in the server's list.
struct FriendRequestEntity
{
    QString userUid;  // "user_uid"
    QString nickname; // "nickname", else "nickName"
    QString message;  // "ex1": the greeting
    qint64 time = 0;  // "ex10": request time in ms, 0 when absent or not numeric

    bool operator==(const FriendRequestEntity &) const = default;
    static FriendRequestEntity fromJson(const Json &object);
};

// A group's settings as its info query answers them.
struct GroupInfo
{
    std::optional<QString> gName;
    std::optional<QString> gNotice;
    std::optional<QString> gOwnerUserUid;
    std::optional<QString> gMemberCount; // as text
    std::optional<QString> nicknameInGroup;
    bool myIsAdmin = false;
    bool muteAll = false;
    bool noAddFriend = false;
    int msgRetentionDays = 0; // 0: never cleared automatically

    bool operator==(const GroupInfo &) const = default;
    static GroupInfo fromJson(const Json &object);
};

struct GroupMemberInfo
{
    QString userUid;
    QString nickname;
    std::optional<QString> nicknameInGroup;
    std::optional<QString> userAvatarFileName;
    bool isAdmin = false;

    bool operator==(const GroupMemberInfo &) const = default;
    static GroupMemberInfo fromJson(const Json &object);
};

struct GroupMemberPage
{
    QList<GroupMemberInfo> members;
    int totalCount = 0;
};

// One entry of the member lists sent when inviting or removing members.
struct GroupMemberRef
{
    QString groupId;
    QString userUid;
    QString nickname;
};

// A new group's member as createGroup sends it.
struct NewGroupMember
{
    QString userUid;
    QString nickname; // the display name
    std::optional<QString> userAvatarFileName;
};
