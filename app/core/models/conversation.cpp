/*
 * Maps a conversation row to and from JSON and derives the avatar and conversation kind from type
 * codes. fromMap and toMap use the same seven keys, so a new column has to be added to both.
 */
#include "app/core/models/conversation.h"

#include "app/core/models/chat_message.h"

std::optional<Conversation> Conversation::fromMap(const Json &row)
{
    using namespace qv::json;
    const auto alarmType = optInteger(row, {"alarm_type"});
    const auto dataId = optText(row, {"data_id"});
    if (!alarmType || !dataId)
        return std::nullopt;
    Conversation c;
    c.alarmType = int(*alarmType);
    c.dataId = *dataId;
    c.title = text(row, {"title"});
    c.lastContent = text(row, {"last_content"});
    c.updatedAt = dateTimeFromMs(integer(row, {"updated_at"}));
    c.unread = int(integer(row, {"unread"}));
    c.alwaysTop = integer(row, {"always_top"}) == 1;
    return c;
}

Json Conversation::toMap() const
{
    using qv::json::utf8;
    Json o = Json::object();
    o["alarm_type"] = alarmType;
    o["data_id"] = utf8(dataId);
    o["title"] = utf8(title);
    o["last_content"] = utf8(lastContent);
    // An invalid time is written as 0, so the column holds a number either way.
    o["updated_at"] = updatedAt.isValid() ? updatedAt.toMSecsSinceEpoch() : qint64(0);
    o["unread"] = unread;
    o["always_top"] = alwaysTop ? 1 : 0;
    return o;
}

std::optional<QString> Conversation::avatarUid() const
{
    if (alarmType == AlarmType::Group)
        return std::nullopt;
    return dataId;
}

int Conversation::alarmTypeForChatType(int chatType)
{
    // Any chat type other than Group, unknown ones included, becomes Single.
    return chatType == ChatType::Group ? AlarmType::Group : AlarmType::Single;
}
