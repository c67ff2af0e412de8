/*
 * Carries a hit's identity, title and time into a conversation; the other fields keep their
 * defaults.
 */
#include "app/core/models/chat_search_hit.h"

Conversation ChatSearchHit::toConversation() const
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = dataId;
    c.title = title;
    c.updatedAt = message.time;
    return c;
}
