#pragma once

// What the contacts page needs of the window's session: the signed-in user,
// the roster, its refreshes, the conversations of friends and groups, and the
// friend requests with their read watermark. The window's implementation is
// SessionContactsPort (over the SessionServices); tests give a fake.
//
// Main thread.

#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/im/api/api_records.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ContactsPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The signed-in user's uid and IM token, "" when nobody is signed in.
    virtual QString userUid() const = 0;
    virtual QString token() const = 0;
    // The roster in the session's order.
    virtual QList<FriendEntity> friends() const = 0;
    virtual QList<GroupEntity> groups() const = 0;

    // Friends and groups again (the session skips it when they are fresh).
    virtual QCoro::Task<void> refreshRosterProfiles() = 0;
    // Friends, groups, offline messages and the conversation list.
    virtual QCoro::Task<void> refreshRosterAndOffline() = 0;
    // The conversation of the friend or group, made when there is none.
    virtual QCoro::Task<Conversation> ensureFriendConversation(FriendEntity friendEntity) = 0;
    virtual QCoro::Task<Conversation> ensureGroupConversation(GroupEntity group) = 0;

    // The friend requests received by `uid`, newest first; none when they
    // could not be read.
    virtual QCoro::Task<std::optional<QList<FriendRequestEntity>>> queryFriendRequests(QString uid) = 0;
    // The time of the newest request `uid` has seen (ms); none when unreadable.
    virtual QCoro::Task<std::optional<qint64>> readWatermark(QString uid) = 0;

signals:
    // The user or the roster changed.
    void changed();
    // The friend requests changed on the server (one came, or was answered).
    void requestsChanged();
};
