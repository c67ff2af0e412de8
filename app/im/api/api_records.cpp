/*
 * Turns the JSON objects of roster and group replies into plain records. Each fromJson builds its
 * record field by field through the shared small readers, so a bad value costs only its own field
 * and the rest of the record is kept.
 */
#include "app/im/api/api_records.h"

using namespace qv::json;

namespace {

// A decimal integer of the field's text; 0 when absent or not numeric.
qint64 decimal(const Json &object, std::string_view key)
{
    const std::optional<QString> t = optText(object, {key});
    if (!t)
        return 0;
    bool ok = false;
    // toLongLong clears ok on overflow as well as on stray characters: " 1700 " gives 1700, "12.5"
    // gives 0.
    const qint64 v = t->trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

bool textIsOne(const Json &object, std::string_view key)
{
    return optText(object, {key}).value_or(QString()) == QLatin1String("1");
}

bool isTrue(const Json &object, std::string_view key)
{
    // The type is tested before get, which throws on a mismatch; the text "true" therefore reads
    // as false.
    const Json *v = find(object, {key});
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

FriendRequestEntity FriendRequestEntity::fromJson(const Json &object)
{
    FriendRequestEntity e;
    e.userUid = text(object, {"user_uid"});
    e.nickname = text(object, {"nickname", "nickName"});
    e.message = text(object, {"ex1"});
    e.time = decimal(object, "ex10");
    return e;
}

GroupInfo GroupInfo::fromJson(const Json &object)
{
    GroupInfo g;
    g.gName = optText(object, {"g_name"});
    g.gNotice = optText(object, {"g_notice"});
    g.gOwnerUserUid = optText(object, {"g_owner_user_uid"});
    g.gMemberCount = optText(object, {"g_member_count"});
    g.nicknameInGroup = optText(object, {"nickname_ingroup"});
    // The flag is accepted as a JSON true or as the text "1".
    g.myIsAdmin = isTrue(object, "my_is_admin") || textIsOne(object, "my_is_admin");
    g.muteAll = textIsOne(object, "g_mute_all");
    g.noAddFriend = textIsOne(object, "g_no_add_friend");
    g.msgRetentionDays = int(decimal(object, "g_msg_retention_days"));
    return g;
}

GroupMemberInfo GroupMemberInfo::fromJson(const Json &object)
{
    GroupMemberInfo m;
    m.userUid = text(object, {"user_uid"});
    m.nickname = text(object, {"nickname", "name"});
    m.nicknameInGroup = optText(object, {"nickname_ingroup"});
    m.userAvatarFileName = optText(object, {"userAvatarFileName", "user_avatar_file_name"});
    // The two forms sit under different keys: "is_admin" as text, "admin" as a boolean.
    m.isAdmin = textIsOne(object, "is_admin") || isTrue(object, "admin");
    return m;
}
