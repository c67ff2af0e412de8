#pragma once

// What a message sender's avatar offers on the chat page: a click opens a
// friend's profile; the secondary click opens a menu with "@ name" (a group
// member other than oneself) and "View profile" (a friend, when the page can
// open profiles).
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/friend_entity.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ChatComposer;
class QWidget;
class SessionServices;

class ChatAvatarMenu : public QObject
{
    Q_OBJECT
public:
    // `openProfile`: the page's hook, read when used (unset: no profile entry).
    ChatAvatarMenu(SessionServices &session, ChatComposer &composer,
                   const std::function<void(const FriendEntity &)> &openProfile, QWidget &page);

    // The user's friend with this uid.
    std::optional<FriendEntity> friendOf(const QString &uid) const;
    // A click on the sender's avatar opens their profile.
    bool opensProfile(const ChatMessage &message) const;
    // The menu's entries for a message's sender: "mention", "profile".
    QStringList keysFor(const ChatMessage &message) const;
    void run(const ChatMessage &message, const QString &key);
    // The menu at a global point; runs the chosen entry.
    QCoro::Task<void> popup(ChatMessage message, QPoint at);

private:
    QString myUid() const;

    QPointer<SessionServices> m_session;
    ChatComposer &m_composer;
    const std::function<void(const FriendEntity &)> &m_openProfile;
    QWidget &m_page;
};
