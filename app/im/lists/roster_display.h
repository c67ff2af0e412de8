#pragma once

// Names and avatars of conversations and peers, from the roster.

#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/user_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace RosterDisplay {

// The avatar file of `uid`: the signed-in user's own when it is that user,
// else the first friend's with that uid; none when unknown or not set.
std::optional<QString> avatarFileName(const QList<FriendEntity> &friends, const std::optional<UserEntity> &self,
                                      const std::optional<QString> &uid);

// The group's or friend's current name, else the stored title.
QString conversationTitle(const Conversation &conversation, const QList<FriendEntity> &friends,
                          const QList<GroupEntity> &groups);

} // namespace RosterDisplay
