#pragma once

// The friend requests of the user as the profile dialogs use them: the search
// for a new friend and the request to add one, the list of received requests
// (marking the newest seen) and their answers, a friend's remark and the
// deletion of a friend (the roster is read again after it); and what the
// friend's profile shows of the moments: the first pictures and the two
// hiding switches between the user and the friend. The dialogs
// render what this answers and report what the user asked for; every request
// carries the signed-in user read afresh, and a signed-out user sends nothing.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"
#include "app/im/api/api_records.h"
#include "app/im/rest/api_result.h"
#include "app/social/moments/moments_result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class ProfilePort;

class FriendService : public QObject
{
    Q_OBJECT
public:
    // The received requests, newest first, and the newest request time the
    // user had seen before this read (0 unset).
    struct Requests
    {
        QList<FriendRequestEntity> requests;
        qint64 seenWatermark = 0;
    };

    // Who hides moments from whom: the user's from the friend, the friend's from the user.
    struct Relation
    {
        bool hideMyFromTarget = false;
        bool hideTargetFromMe = false;
    };

    explicit FriendService(ProfilePort &session, QObject *parent = nullptr);

    // The user found for `keyword`, none when nobody matches or signed out.
    QCoro::Task<std::optional<UserEntity>> searchUser(QString keyword);
    // The IM command's code (0 sent), none when signed out.
    std::optional<int> sendRequest(std::optional<QString> greeting, QString friendUid);

    // Reads the requests and marks the newest one seen.
    QCoro::Task<Requests> requests();
    // The IM command's code (0 sent), none when signed out.
    std::optional<int> answerRequest(const FriendRequestEntity &request, bool agree);

    // The server's answer: true saved, false refused, an error when it failed.
    QCoro::Task<ApiResult<bool>> saveRemark(QString friendUid, QString remark, QString mobile, QString description);
    // True when the server deleted the friend; the roster is read again before it answers.
    QCoro::Task<bool> deleteFriend(QString friendUid);
    QCoro::Task<void> refreshRoster();
    // Reads the roster until it lists `friendUid`: an accepted request goes to
    // the server over the IM link, so the first read may come before the
    // server made the two friends. Gives up after a few seconds.
    QCoro::Task<void> refreshRosterUntilFriend(QString friendUid);

    // The thumbnails of the friend's newest moments (two at most); none when they cannot be read.
    QCoro::Task<std::optional<QStringList>> momentThumbs(QString friendUid);
    // The address of such a thumbnail and the headers to fetch it with (the
    // token only to the IM web base's host).
    static QString momentImageUrl(const QString &path);
    QVariantMap momentImageHeaders(const QString &url) const;
    // The hiding switches with the friend (both off when the friend is not listed); none when unread.
    QCoro::Task<std::optional<Relation>> relation(QString friendUid);
    QCoro::Task<MomentsResult<MomentsDone>> setRelation(QString friendUid, Relation relation);

private:
    QPointer<ProfilePort> m_session;
};
