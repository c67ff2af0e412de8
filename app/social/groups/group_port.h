#pragma once

// What the group screens need of the window's session: the signed-in user
// (read afresh each time), the friends list, the REST client, the local mute
// of a conversation, the roster's admin flag and a roster refresh. The
// window's SessionServices provides it (SessionGroupPort); tests give a
// fake over the REST fake.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class RestClient;
class SessionServices;

class GroupPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<UserEntity> user() const = 0;
    virtual QList<FriendEntity> friends() const = 0;
    virtual RestClient &restClient() = 0;
    virtual bool isConversationMuted(int alarmType, const QString &id) const = 0;
    virtual QCoro::Task<void> setConversationMuted(int alarmType, QString id, bool muted) = 0;
    virtual void rememberMyGroupAdmin(const QString &groupId, bool isAdmin) = 0;
    virtual QCoro::Task<void> refreshRosterAndOffline() = 0;
    // The user left the group, was removed or it was dismissed.
    virtual bool hasLeftGroup(const QString &groupId) const
    {
        Q_UNUSED(groupId);
        return false;
    }

    QString myUid() const;
    QString myToken() const;

signals:
    // The session's state changed (a roster read brought remarks or names).
    void changed();
    // The server told the group's chat that the group changed (members,
    // name, announcement, admins); the roster is already read again.
    void groupChanged(const QString &groupId);
};

// The window's SessionServices as a GroupPort.
class SessionGroupPort : public GroupPort
{
    Q_OBJECT
public:
    explicit SessionGroupPort(SessionServices &session, QObject *parent = nullptr);

    std::optional<UserEntity> user() const override;
    QList<FriendEntity> friends() const override;
    RestClient &restClient() override;
    bool isConversationMuted(int alarmType, const QString &id) const override;
    QCoro::Task<void> setConversationMuted(int alarmType, QString id, bool muted) override;
    void rememberMyGroupAdmin(const QString &groupId, bool isAdmin) override;
    QCoro::Task<void> refreshRosterAndOffline() override;
    bool hasLeftGroup(const QString &groupId) const override;

private:
    SessionServices &m_session;
};
