/*
 * Collects candidates in three passes, over conversations, friends and groups, that share one set
 * of seen keys, so a friend or group already listed as recent is not offered again. Each item
 * carries a lower-case haystack made from its title and roster data. The search runs last, over
 * the finished list, so it drops items without changing their order.
 */
#include "app/im/lists/forward_targets.h"

#include "app/core/db/chat_mute_store.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Joins the fields with spaces, so the end of one field and the start of the next do not form a
// false match.
QString friendHaystack(const FriendEntity &f)
{
    return (f.displayName() + QLatin1Char(' ') + f.nickname + QLatin1Char(' ') + f.remark.value_or(QString())
            + QLatin1Char(' ') + f.userUid)
        .toLower();
}

QString groupHaystack(const GroupEntity &g)
{
    return (g.gName + QLatin1Char(' ') + g.gId).toLower();
}

// Gives a roster entry the shape of a conversation, so the caller handles all three sections
// alike.
Conversation synthetic(int alarmType, const QString &dataId, const QString &title)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = dataId;
    c.title = title;
    c.updatedAt = dateTimeFromMs(0);
    return c;
}

} // namespace

QList<ForwardTargetItem> buildForwardTargets(const QList<Conversation> &conversations, int fromAlarmType,
                                             const QString &fromDataId, const QList<FriendEntity> &friends,
                                             const QList<GroupEntity> &groups, const QString &search)
{
    // The source and each candidate go through the same key function, so one string comparison
    // covers both type and id.
    const QString excluded = ChatMuteStore::keyOf(fromAlarmType, fromDataId);
    QSet<QString> seen;

    // Later entries with the same id win.
    QHash<QString, const FriendEntity *> friendById;
    // The map holds pointers into the caller's list, which must stay unchanged while they are in
    // use; they do not outlive this call.
    for (const FriendEntity &f : friends) {
        if (!f.userUid.isEmpty())
            friendById.insert(f.userUid, &f);
    }
    QHash<QString, const GroupEntity *> groupById;
    for (const GroupEntity &g : groups) {
        if (!g.gId.isEmpty())
            groupById.insert(g.gId, &g);
    }

    QList<ForwardTargetItem> items;
    for (const Conversation &c : conversations) {
        const QString key = ChatMuteStore::keyOf(c.alarmType, c.dataId);
        if (key == excluded || seen.contains(key))
            continue;
        seen.insert(key);
        // Stays the bare id when the roster does not know the peer, so the conversation can still
        // be found by it.
        QString rest = c.dataId;
        if (c.alarmType != AlarmType::Group) {
            // value() gives a null pointer for an unknown id, which skips the roster text.
            if (const auto *f = friendById.value(c.dataId))
                rest = friendHaystack(*f);
        } else if (const auto *g = groupById.value(c.dataId)) {
            rest = groupHaystack(*g);
        }
        items.append({c, ForwardTargetSection::recent, (c.title + QLatin1Char(' ') + rest).toLower()});
    }

    QList<const FriendEntity *> sortedFriends;
    for (const FriendEntity &f : friends) {
        if (!f.userUid.isEmpty())
            sortedFriends.append(&f);
    }
    // The comparison goes by character code, so "Zoe" comes before "adam"; friends with equal
    // names keep their roster order.
    std::stable_sort(sortedFriends.begin(), sortedFriends.end(),
                     [](const FriendEntity *a, const FriendEntity *b) { return a->displayName() < b->displayName(); });
    for (const FriendEntity *f : sortedFriends) {
        const QString key = ChatMuteStore::keyOf(AlarmType::Single, f->userUid);
        if (key == excluded || seen.contains(key))
            continue;
        seen.insert(key);
        items.append({synthetic(AlarmType::Single, f->userUid, f->displayName()), ForwardTargetSection::friend_,
                      friendHaystack(*f)});
    }

    QList<const GroupEntity *> sortedGroups;
    for (const GroupEntity &g : groups) {
        if (!g.gId.isEmpty())
            sortedGroups.append(&g);
    }
    // Groups without a name have the smallest key and come first in their section, although they
    // are shown under their id.
    std::stable_sort(sortedGroups.begin(), sortedGroups.end(),
                     [](const GroupEntity *a, const GroupEntity *b) { return a->gName < b->gName; });
    for (const GroupEntity *g : sortedGroups) {
        const QString key = ChatMuteStore::keyOf(AlarmType::Group, g->gId);
        if (key == excluded || seen.contains(key))
            continue;
        seen.insert(key);
        items.append({synthetic(AlarmType::Group, g->gId, g->gName.isEmpty() ? g->gId : g->gName),
                      ForwardTargetSection::group, groupHaystack(*g)});
    }

    // Lower-cased to match the haystacks: " ANN " searches for "ann", and a search of spaces alone
    // returns the full list.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return items;
    QList<ForwardTargetItem> matches;
    for (const ForwardTargetItem &item : items) {
        if (item.haystack.contains(needle))
            matches.append(item);
    }
    return matches;
}
