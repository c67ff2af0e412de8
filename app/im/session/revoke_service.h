#pragma once

// Taking messages back in one window's session: revoking one (a type-91
// notice in its place), deleting one for everybody (a type-92 command) and
// deleting the local copy only. The user's own messages within 2 minutes;
// any message of a group the user owns or administers. It sends through
// MessageService; main thread only. Every asynchronous step re-checks that the service still
// exists after each wait.

#include "app/core/models/chat_message.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class ConversationService;
class MessageService;
class RosterService;
class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class RevokeService : public QObject
{
    Q_OBJECT
public:
    RevokeService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                  ConversationService &conversations, MessageService &messages, QObject *parent = nullptr);
    Q_DISABLE_COPY(RevokeService)

    // False with the session's lastError() set when refused or failed.
    QCoro::Task<bool> revokeMessage(ChatMessage message);
    QCoro::Task<bool> deleteMessageForAll(ChatMessage message);
    QCoro::Task<void> deleteMessageLocal(ChatMessage message);

    // Whether `revoker` may recall or delete `stored` from the conversation
    // `peer`: the message's sender, or the owner of its group (or the user,
    // administering it); only in the message's own conversation.
    bool mayTakeBack(const ChatMessage &stored, const QString &revoker, const QString &peer, int chatType) const;

private:
    // The user owns or administers the group the message was sent to.
    bool hasGroupRights(const ChatMessage &message) const;
    void refuse(const QString &text);
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    ConversationService &m_conversations;
    MessageService &m_messages;
};
