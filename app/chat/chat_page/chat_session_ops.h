#pragma once

// The conversation operations the chat page and the composer ask of the
// window's SessionController, in one place.
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/im/api/api_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class SessionController;

namespace ChatSessionOps {

// Makes the conversation the active one, clears its unread count and mention
// mark, and gives its newest 200 messages, oldest first.
QCoro::Task<QList<ChatMessage>> openConversation(SessionController *session, Conversation conversation);

std::optional<QString> draftFor(const SessionController &session, int alarmType, const QString &dataId);
QCoro::Task<void> saveDraft(SessionController *session, int alarmType, QString dataId, QString text);

// The first page (up to 200) of the group's members.
QCoro::Task<QList<GroupMemberInfo>> loadGroupMembers(SessionController *session, QString groupId);

QString displayTitleOf(const SessionController &session, const Conversation &conversation);

// The message with this fingerprint (or parent fingerprint) and the window of
// up to 60 messages before it and 61 from it on, oldest first; none when the
// message is not stored.
QCoro::Task<std::optional<QList<ChatMessage>>> loadAroundWindow(SessionController *session, Conversation conversation,
                                                                QString fingerprint);

// The chat type of a conversation's messages: 2 for a group, else 0.
int chatTypeOf(const Conversation &conversation);

} // namespace ChatSessionOps
