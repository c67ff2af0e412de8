#pragma once

// Taking messages back in one window's session: revoking one (a type-91
// notice in its place), deleting one for everybody (a type-92 command),
// deleting the local copy only, and the notices and commands received from
// others (the message they name removed when its sender may take it back). The user's own messages within 2 minutes;
// any message of a group the user owns or administers. It sends through
// MessageService; main thread only. Every asynchronous step re-checks that the service still
// exists after each wait.

#include "app/core/models/chat_message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class ConversationService;
class MessageService;
class RosterService;
class ServiceCommons;
class SignInState;
struct ErrorText;
struct SessionEnvironment;

class RevokeService : public QObject
{
    Q_OBJECT
public:
    RevokeService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                  ConversationService &conversations, MessageService &messages, QObject *parent = nullptr);
    Q_DISABLE_COPY(RevokeService)

    // False with the session's lastError() set when refused or failed. A
    // message whose send failed is never recalled: nothing is sent for it.
    // A recall or a delete for everybody is done only once the server took
    // it; until then the message stays as it is, and a refusal, a packet the
    // link gives up or a link that goes meanwhile leaves it so.
    QCoro::Task<bool> revokeMessage(ChatMessage message);
    QCoro::Task<bool> deleteMessageForAll(ChatMessage message);
    QCoro::Task<void> deleteMessageLocal(ChatMessage message);

    // Whether `revoker` may recall or delete `stored` from the conversation
    // `peer`: the message's sender, or the owner of its group (or the user,
    // administering it); only in the message's own conversation.
    bool mayTakeBack(const ChatMessage &stored, const QString &revoker, const QString &peer, int chatType) const;

    // A message received (live, offline or roamed) of type `msgType` from
    // `sender` in the conversation `peer`: when it is a revoke notice (91)
    // or a delete command (92), the message its `content` names is removed
    // if `sender` may take it back. The caller stores a notice in the
    // removed message's place and nothing of a command.
    struct ReceivedTakeBack
    {
        bool isTakeBack = false;   // a notice or a command
        bool isCommand = false;    // a delete command: nothing of it is stored
        bool namesMessage = false; // it names a message
        bool refused = false;      // the named message is stored, and the sender may not take it back
        std::optional<QDateTime> removedMessageTime; // the named message was removed: its time
    };
    QCoro::Task<ReceivedTakeBack> takeBackReceived(int msgType, QString content, QString sender, QString peer,
                                                   int chatType);

private:
    // The user owns or administers the group the message was sent to.
    bool hasGroupRights(const ChatMessage &message) const;
    // A refusal about `message`: the error of its conversation.
    void refuse(const ErrorText &error, const ChatMessage &message);
    // Whether the server took the recall notice (`recall`) or the delete
    // command `fingerprint` about `message`, which the link took; when not,
    // the recall's or the delete's failure is refuse()d.
    QCoro::Task<bool> takenByServer(QString fingerprint, ChatMessage message, bool recall);
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    ConversationService &m_conversations;
    MessageService &m_messages;
};
