#pragma once

// The contacts page's session over the window's SessionServices: the
// roster and conversations from the controller, the friend requests from the
// roster API on its REST client and the read watermark from its preferences.
//
// Main thread.

#include "app/chat/contacts/contacts_port.h"

#include <QPointer>

class SessionServices;

class SessionContactsPort : public ContactsPort
{
    Q_OBJECT
public:
    // `controller` must outlive this object.
    explicit SessionContactsPort(SessionServices &controller, QObject *parent = nullptr);

    QString userUid() const override;
    QString token() const override;
    QList<FriendEntity> friends() const override;
    QList<GroupEntity> groups() const override;
    QCoro::Task<void> refreshRosterProfiles() override;
    QCoro::Task<void> refreshRosterAndOffline() override;
    QCoro::Task<Conversation> ensureFriendConversation(FriendEntity friendEntity) override;
    QCoro::Task<Conversation> ensureGroupConversation(GroupEntity group) override;
    // The roster API answers an empty list when the query fails.
    QCoro::Task<std::optional<QList<FriendRequestEntity>>> queryFriendRequests(QString uid) override;
    QCoro::Task<std::optional<qint64>> readWatermark(QString uid) override;

private:
    SessionServices &m_controller;
};
