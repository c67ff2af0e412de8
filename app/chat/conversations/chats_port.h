#pragma once

// What the chats tab (conversation list, create-group dialog, history search)
// reads and calls of the window's session. The session layer's port
// (SessionChatsPort) serves it from the window's SessionServices; tests and
// uishots give fakes (set on the window, or given to the pane).
// ChatsPort::of(window) gives the window's port: the one it already keeps,
// else a SessionChatsPort over the window's SessionServices.
//
// Main thread.

#include "app/core/db/db_result.h"
#include "app/core/models/chat_search_hit.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "platform/preference_store.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class WindowContext;

class ChatsPort : public QObject
{
    Q_OBJECT
public:
    static ChatsPort *of(WindowContext &window);

    // The conversations in display order (pinned first, then newest first);
    // the list is shown as it is, never re-sorted or filtered.
    virtual QList<Conversation> conversations() const = 0;
    virtual QString displayTitleOf(const Conversation &conversation) const = 0;
    // The draft when there is one and it is not empty.
    virtual std::optional<QString> draftFor(int alarmType, const QString &dataId) const = 0;
    virtual bool isAtMe(int alarmType, const QString &dataId) const = 0;
    virtual bool isConversationMuted(int alarmType, const QString &dataId) const = 0;

    virtual bool imOnline() const = 0;
    virtual bool connecting() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    virtual QList<FriendEntity> friends() const = 0;
    // The signed-in user's uid ("" when signed out).
    virtual QString myUid() const = 0;
    // The IM token for avatar downloads ("" when none).
    virtual QString imToken() const = 0;

    virtual QCoro::Task<void> togglePinConversation(Conversation conversation) = 0;
    virtual QCoro::Task<void> deleteConversation(Conversation conversation) = 0;
    virtual QCoro::Task<void> refreshRosterAndOffline() = 0;
    virtual QCoro::Task<bool> reconnect() = 0;
    // The new group's conversation, or none (lastError() tells why).
    virtual QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members) = 0;

    // Text messages and notices holding `query` literally, newest first (at
    // most 200); scoped to one conversation when `peerId` and `chatType` are given.
    // While the message search index is still being filled: how far, in
    // percent (search works meanwhile, only slower).
    virtual std::optional<int> searchIndexPercent() const { return std::nullopt; }
    virtual QCoro::Task<DbResult<QList<ChatSearchHit>>> searchMessages(QString query, std::optional<QString> peerId,
                                                                      std::optional<int> chatType) = 0;

    // The window's preferences (recent searches).
    virtual PreferenceStore preferences() const = 0;

signals:
    // The list changed: its conversations, their titles, drafts, mutes or
    // mention marks, or the friends.
    void changed();
    // The link's state changed: online, connecting or the error shown.
    void linkChanged();
};
