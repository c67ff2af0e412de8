#pragma once

// One row of the conversation list; the columns of the `conversations` table.

#include "app/core/json/json.h"
#include "app/core/models/local_time.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace AlarmType {
enum : int { Single = 4, Group = 9 };
} // namespace AlarmType

struct Conversation
{
    int alarmType = AlarmType::Single;
    QString dataId; // the peer's uid or the group id
    QString title;
    QString lastContent; // preview of the last message
    QDateTime updatedAt; // local time
    int unread = 0;
    bool alwaysTop = false; // pinned

    bool operator==(const Conversation &) const = default;

    // None when alarm_type or data_id is missing.
    static std::optional<Conversation> fromMap(const Json &row);
    Json toMap() const;

    // None for a group, else the peer's uid.
    std::optional<QString> avatarUid() const;

    // The conversation kind of a message's chat type: 0 -> 4, 2 -> 9.
    static int alarmTypeForChatType(int chatType);
};
