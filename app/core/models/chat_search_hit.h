#pragma once

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"

// A message found by the history search, with the conversation it belongs to.
struct ChatSearchHit
{
    ChatMessage message;
    int alarmType = AlarmType::Single;
    QString dataId;
    QString title;

    // The conversation to open for this hit.
    Conversation toConversation() const;
};
