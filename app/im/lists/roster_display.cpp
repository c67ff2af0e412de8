/*
 * Finds names and avatars by walking the lists passed in. Nothing is cached, so each result
 * reflects the roster given to that call.
 */
#include "app/im/lists/roster_display.h"

namespace RosterDisplay {

namespace {

// Folds an empty string into "none", so callers have one case to test for an avatar that is not
// set.
std::optional<QString> nonEmpty(const std::optional<QString> &s)
{
    return s && !s->isEmpty() ? s : std::nullopt;
}

} // namespace

std::optional<QString> avatarFileName(const QList<FriendEntity> &friends, const std::optional<UserEntity> &self,
                                      const std::optional<QString> &uid)
{
    if (!uid || uid->isEmpty())
        return std::nullopt;
    // The signed-in user's entry is final: without an avatar there, the friends are not searched.
    if (self && self->userUid == *uid)
        return nonEmpty(self->userAvatarFileName);
    for (const FriendEntity &f : friends) {
        if (f.userUid == *uid)
            return nonEmpty(f.userAvatarFileName);
    }
    return std::nullopt;
}

QString conversationTitle(const Conversation &conversation, const QList<FriendEntity> &friends,
                          const QList<GroupEntity> &groups)
{
    if (conversation.alarmType == AlarmType::Group) {
        for (const GroupEntity &g : groups) {
            // An entry with an empty name is passed over rather than ending the search, so the
            // stored title is used only when no matching entry has a name.
            if (g.gId == conversation.dataId && !g.gName.isEmpty())
                return g.gName;
        }
    } else {
        for (const FriendEntity &f : friends) {
            if (f.userUid == conversation.dataId && !f.displayName().isEmpty())
                return f.displayName();
        }
    }
    return conversation.title;
}

} // namespace RosterDisplay
