#pragma once

// The rows of the contacts list, computed from the roster, the friend
// requests and the page's state: the grouped view (new friends, groups,
// friends under their letters A-Z then "#", the footer) or the flat search
// results. Pure, apart from the string table.

#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/im/api/api_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace ContactsRows {

// Friends whose lower-cased display name, nickname or uid contains the
// lower-cased query (all when the query is empty); roster order kept.
QList<FriendEntity> filterFriends(const QList<FriendEntity> &friends, const QString &query);
// Groups whose lower-cased name or id contains the lower-cased query.
QList<GroupEntity> filterGroups(const QList<GroupEntity> &groups, const QString &query);

// "A".."Z" from the first code unit of the trimmed display name, upper-cased;
// "#" for anything else (digits, accented letters, CJK) and for a blank name.
QString letterOf(const FriendEntity &friendEntity);
// "#" after every letter, letters by code units: <0, 0 or >0.
int letterCompare(const QString &a, const QString &b);

struct LetterGroup
{
    QString letter;
    QList<FriendEntity> friends;
};
// Friends under their letters in letter order; within a letter by the
// lower-cased display name (code units), equal names keeping roster order.
QList<LetterGroup> groupFriends(const QList<FriendEntity> &friends);

// The signature when set; else "Nickname: {name}" when a remark hides a
// different nickname; else "".
QString friendSubtitle(const FriendEntity &friendEntity);
// The badge text: the count, or "99+" above 99.
QString badgeText(int badge);

// How many request rows show before the "See all" entry.
inline constexpr int kRequestRows = 5;

enum class Section { NewFriends = 0, Groups = 1, People = 2 };

struct Row
{
    enum Kind {
        SectionHeader,
        NoRequests,   // "No new friend requests"
        Request,
        MoreRequests, // "See all ({n})"
        Group,
        LetterTitle,
        Friend,
        SearchTitle,  // "Friends" / "Groups" above search results
        NoMatch,
        Footer,       // "{friends} friends · {groups} groups"
        BottomSpace,
    };
    Kind kind = BottomSpace;
    QString key;  // unique in the list ("friend-<uid>", "group-<gid>", "req-<uid>-<time>"...)
    QString text; // titles, labels, names
    // Section headers.
    Section section = Section::NewFriends;
    bool expanded = true;
    std::optional<int> count;
    int badge = 0;
    // Tiles.
    FriendEntity friendEntity;
    GroupEntity group;
    FriendRequestEntity request;
    QString subtitle;
    bool selected = false;
    bool owner = false; // the signed-in user owns the group
};

struct State
{
    QString query; // trimmed
    QList<FriendEntity> friends; // the session's order
    QList<GroupEntity> groups;
    QList<FriendRequestEntity> requests; // newest first
    int unread = 0;
    bool newFriendsExpanded = true;
    bool groupsExpanded = true;
    bool peopleExpanded = true;
    QString selectedFriendUid; // "" for none
    QString selectedGroupId;
    QString userUid; // the signed-in user, "" for none
};

// The list's rows; empty when the session has no friend and no group (the
// page shows its empty state instead).
QList<Row> build(const State &state);

} // namespace ContactsRows
