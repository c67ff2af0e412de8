#pragma once

#include "app/im/api/api_records.h"
#include "platform/preference_store.h"

#include <QList>
#include <QString>

// The newest friend request the user has seen, per user, in the window's
// preferences ("has_read_latest_friend_req_ts_" + uid, ms since the epoch).
class FriendReqUnreadStore
{
public:
    static constexpr QStringView kKeyPrefix = u"has_read_latest_friend_req_ts_";

    explicit FriendReqUnreadStore(PreferenceStore prefs) : m_prefs(std::move(prefs)) {}

    qint64 readWatermark(const QString &uid) const;
    // A time of 0 or less is ignored.
    void markRead(const QString &uid, qint64 time);

    // Requests (newest first) newer than the watermark: all when the watermark
    // is 0 or less; otherwise counted until the first one at or before it,
    // skipping requests without a time.
    static int unreadCount(const QList<FriendRequestEntity> &requests, qint64 watermark);

private:
    PreferenceStore m_prefs;
};
