#pragma once

// The friends of each signed-in user as the last window with a roster read
// them, with the remarks among them: a moments window's session has no roster
// of its own, so its feed names people and its composer offers an audience
// from the main window's. Kept for the process.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/social/moments/moment_records.h"

#include <QList>
#include <QString>

namespace MomentSharedRoster {

// Keeps `friends` as `uid`'s roster; true when it differs from the one kept before.
bool share(const QString &uid, const QList<FriendEntity> &friends);

// `uid`'s friends as last kept, in the roster's order.
QList<FriendEntity> friendsOf(const QString &uid);

// The post with its people named as `uid` knows them: a friend by the remark
// the user gave them, anyone else by the name the service sent (the post
// itself when there are no remarks).
MomentPost shownNames(const MomentPost &post, const QString &uid);
// One person as `uid` knows them: the remark of a friend, else `nickname`.
QString shownName(const QString &uid, const QString &who, const QString &nickname);

} // namespace MomentSharedRoster
