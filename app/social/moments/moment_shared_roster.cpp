/*
 * Holds one process-wide table from a user's uid to their friends and the remarks taken from those
 * friends. share fills an entry, and the other functions look it up by value, so reading an
 * unknown uid adds nothing and yields empty results. Names can only change to remarks once share
 * has run for that uid.
 */
#include "app/social/moments/moment_shared_roster.h"

#include <QHash>

namespace {

struct SharedRoster
{
    QList<FriendEntity> friends;
    QHash<QString, QString> remarks;
};

QHash<QString, SharedRoster> &sharedRosters()
{
    static QHash<QString, SharedRoster> rosters;
    return rosters;
}

} // namespace

namespace MomentSharedRoster {

bool share(const QString &uid, const QList<FriendEntity> &friends)
{
    // An unknown uid compares as an empty list, so a first roster without friends is not stored
    // and gives false.
    if (friends == sharedRosters().value(uid).friends)
        return false;
    SharedRoster roster{friends, {}};
    for (const FriendEntity &f : friends)
        if (f.remark && !f.remark->isEmpty())
            roster.remarks.insert(f.userUid, *f.remark);
    sharedRosters().insert(uid, roster);
    return true;
}

QList<FriendEntity> friendsOf(const QString &uid)
{
    return sharedRosters().value(uid).friends;
}

QString shownName(const QString &uid, const QString &who, const QString &nickname)
{
    return sharedRosters().value(uid).remarks.value(who, nickname);
}

MomentPost shownNames(const MomentPost &post, const QString &uid)
{
    const QHash<QString, QString> remarks = sharedRosters().value(uid).remarks;
    if (remarks.isEmpty())
        return post;
    const auto named = [&remarks](const QString &who, const QString &nickname) { return remarks.value(who, nickname); };
    MomentPost shown = post;
    shown.authorNickname = named(post.authorUid, post.authorNickname);
    for (MomentLikeItem &like : shown.likes)
        like.nickname = named(like.userUid, like.nickname);
    // Maps comment ids to their authors, since a reply names only the comment it answers. A reply
    // to a comment outside this post's list keeps the name the service sent.
    QHash<QString, QString> commenters;
    for (const MomentComment &c : post.comments)
        commenters.insert(c.commentId, c.userUid);
    for (MomentComment &c : shown.comments) {
        c.nickname = named(c.userUid, c.nickname);
        if (c.isReply() && commenters.contains(c.replyToCommentId))
            c.replyToNickname = named(commenters.value(c.replyToCommentId), c.replyToNickname);
    }
    return shown;
}

} // namespace MomentSharedRoster
