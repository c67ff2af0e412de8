#pragma once

// What the moments feed needs of the window's session: the signed-in user
// (read afresh each time), the friends offered as a post's audience, the
// window's REST client, and a signal on every change. The window's
// SessionServices provides it (SessionMomentsPort); tests give a fake.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"

#include <QList>
#include <QObject>

#include <optional>

class RestClient;
class SessionServices;

class MomentsPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<UserEntity> user() const = 0;
    virtual QList<FriendEntity> friends() const = 0;
    virtual RestClient &restClient() = 0;

signals:
    void changed();
};

// The window's SessionServices as a MomentsPort.
class SessionMomentsPort : public MomentsPort
{
    Q_OBJECT
public:
    explicit SessionMomentsPort(SessionServices &session, QObject *parent = nullptr);

    std::optional<UserEntity> user() const override;
    QList<FriendEntity> friends() const override;
    RestClient &restClient() override;

private:
    SessionServices &m_session;
};
