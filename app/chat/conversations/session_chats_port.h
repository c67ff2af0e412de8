#pragma once

// The chats port of a window over its SessionServices: the conversation
// list, drafts, marks and roster of the session, its operations, and history
// search through the window's chat database. ChatsPort::of(window) makes one
// when no factory is installed.
//
// Main thread.

#include "app/chat/conversations/chats_port.h"

#include <QPointer>

class SessionServices;

class SessionChatsPort : public ChatsPort
{
    Q_OBJECT
public:
    explicit SessionChatsPort(SessionServices &session);

    QList<Conversation> conversations() const override;
    QString displayTitleOf(const Conversation &conversation) const override;
    std::optional<QString> draftFor(int alarmType, const QString &dataId) const override;
    bool isAtMe(int alarmType, const QString &dataId) const override;
    bool isConversationMuted(int alarmType, const QString &dataId) const override;
    bool imOnline() const override;
    bool connecting() const override;
    std::optional<QString> lastError() const override;
    QList<FriendEntity> friends() const override;
    QString myUid() const override;
    QString imToken() const override;

    QCoro::Task<void> togglePinConversation(Conversation conversation) override;
    QCoro::Task<void> deleteConversation(Conversation conversation) override;
    QCoro::Task<void> refreshRosterAndOffline() override;
    QCoro::Task<bool> reconnect() override;
    QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members) override;
    std::optional<int> searchIndexPercent() const override;
    QCoro::Task<DbResult<QList<ChatSearchHit>>> searchMessages(QString query, std::optional<QString> peerId,
                                                              std::optional<int> chatType) override;
    PreferenceStore preferences() const override;

private:
    QPointer<SessionServices> m_session;
};
