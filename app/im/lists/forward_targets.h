#pragma once

// The targets offered when a message is forwarded: recent conversations,
// then friends, then groups, each listed once, filtered by a search text.

#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"

#include <QList>
#include <QString>

enum class ForwardTargetSection { recent = 0, friend_ = 1, group = 2 };

struct ForwardTargetItem
{
    Conversation conversation; // a synthetic one for roster entries
    ForwardTargetSection section = ForwardTargetSection::recent;
    QString haystack; // lower-case text the search looks in
};

// `conversations` in display order; the conversation given by
// `fromAlarmType`/`fromDataId` (the one forwarded from) is left out everywhere.
QList<ForwardTargetItem> buildForwardTargets(const QList<Conversation> &conversations, int fromAlarmType,
                                             const QString &fromDataId, const QList<FriendEntity> &friends,
                                             const QList<GroupEntity> &groups, const QString &search);
