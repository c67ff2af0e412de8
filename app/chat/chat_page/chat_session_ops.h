#pragma once

// What the chat page has the window's SessionController do: read the window
// of messages around one message, tell a conversation's chat type, and mark a
// group message as shared.
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class SessionController;

namespace ChatSessionOps {

// The message with this fingerprint (or parent fingerprint) and the window of
// up to 60 messages before it and 61 from it on, oldest first; none when the
// message is not stored.
QCoro::Task<std::optional<QList<ChatMessage>>> loadAroundWindow(SessionController *session, Conversation conversation,
                                                                QString fingerprint);

// The chat type of a conversation's messages: 2 for a group, else 0.
int chatTypeOf(const Conversation &conversation);

// Marks the message with fingerprint `sourceFp` as one of the group's shared
// materials: the server's answer ("1" added, "2" owner only, ...), none when
// it could not be asked or did not answer.
QCoro::Task<std::optional<QString>> markGroupShare(SessionController *session, QString gid, QString sourceFp);

} // namespace ChatSessionOps
