/*
 * Turns a three-way comparison into the order of the list: compareConversations() decides each
 * pair, and the sort only asks whether its result is negative.
 */
#include "app/im/lists/conversation_order.h"

#include <algorithm>

namespace {

qint64 ms(const QDateTime &t)
{
    // An invalid time counts as 0, so a conversation without one sorts after those updated since
    // 1970.
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

} // namespace

int compareConversations(const Conversation &a, const Conversation &b)
{
    if (a.alwaysTop != b.alwaysTop)
        return a.alwaysTop ? -1 : 1;
    const qint64 ta = ms(a.updatedAt);
    const qint64 tb = ms(b.updatedAt);
    return tb < ta ? -1 : (tb > ta ? 1 : 0);
}

void sortConversations(QList<Conversation> &conversations)
{
    std::sort(conversations.begin(), conversations.end(),
              [](const Conversation &a, const Conversation &b) { return compareConversations(a, b) < 0; });
}
