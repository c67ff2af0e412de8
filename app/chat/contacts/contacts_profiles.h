#pragma once

// What the contacts page opens and shows of the profiles subsystem: the
// add-friend and friend-request dialogs, a friend's profile and a group's
// information panel. BasicContactsProfiles stands in until that subsystem is
// built: it shows the basic fields the roster holds and the message actions.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class ContactsProfiles
{
public:
    virtual ~ContactsProfiles() = default;

    // Opens the add-friend dialog (the page does not wait for it).
    virtual void showAddFriendDialog(QWidget *context) = 0;
    // The friend-request dialog; completes when it closes.
    virtual QCoro::Task<void> showFriendRequestsDialog(QWidget *context) = 0;
    // The profile of `friendEntity`: `onMessage` for its message action,
    // `onDeleted` after the friend was deleted from it.
    virtual QWidget *friendProfileDetail(const FriendEntity &friendEntity, std::function<void(FriendEntity)> onMessage,
                                         std::function<void()> onDeleted, QWidget *parent) = 0;
    // The information panel of a group: `onSendMessage` for its message
    // action, `onLocateMessage(fingerprint)` to show one of its messages.
    virtual QWidget *groupInfoPanel(const QString &groupId, const QString &groupName,
                                    std::function<void()> onSendMessage,
                                    std::function<void(QString)> onLocateMessage, QWidget *parent) = 0;
};

class BasicContactsProfiles : public ContactsProfiles
{
public:
    // `token` is the signed-in user's, for the avatars.
    explicit BasicContactsProfiles(std::function<QString()> token = {}) : m_token(std::move(token)) {}

    // Nothing to open yet: the dialogs belong to the profiles subsystem.
    void showAddFriendDialog(QWidget *) override {}
    QCoro::Task<void> showFriendRequestsDialog(QWidget *) override { co_return; }
    QWidget *friendProfileDetail(const FriendEntity &friendEntity, std::function<void(FriendEntity)> onMessage,
                                 std::function<void()> onDeleted, QWidget *parent) override;
    QWidget *groupInfoPanel(const QString &groupId, const QString &groupName, std::function<void()> onSendMessage,
                            std::function<void(QString)> onLocateMessage, QWidget *parent) override;

private:
    std::function<QString()> m_token;
};
