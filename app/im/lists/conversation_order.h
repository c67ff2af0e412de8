#pragma once

// The order of the conversation list: pinned first, then newest first.

#include "app/core/models/conversation.h"

#include <QList>

// Negative when `a` comes first, positive when `b` does, 0 when either may.
int compareConversations(const Conversation &a, const Conversation &b);
// Sorts in place; equal keys keep no particular order.
void sortConversations(QList<Conversation> &conversations);
