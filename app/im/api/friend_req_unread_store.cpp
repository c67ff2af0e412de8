/*
 * Keeps a per-user read time in the preferences and counts the friend requests newer than it.
 */
#include "app/im/api/friend_req_unread_store.h"

qint64 FriendReqUnreadStore::readWatermark(const QString &uid) const
{
    return m_prefs.getInt(kKeyPrefix.toString() + uid, 0);
}

void FriendReqUnreadStore::markRead(const QString &uid, qint64 time)
{
    if (time <= 0)
        return;
    m_prefs.setInt(kKeyPrefix.toString() + uid, time);
}

int FriendReqUnreadStore::unreadCount(const QList<FriendRequestEntity> &requests, qint64 watermark)
{
    if (watermark <= 0)
        return int(requests.size());
    int count = 0;
    for (const FriendRequestEntity &r : requests) {
        if (r.time <= 0)
            continue;
        // Relies on newest-first order: times 50, 0, 40, 30 with watermark 40 count 50, skip 0,
        // stop at 40 and give 1.
        if (r.time <= watermark)
            break;
        ++count;
    }
    return count;
}
