/*
 * Builds a roster entry from JSON that may spell its keys in more than one way, and chooses the
 * name to show. Optional texts stay distinct from empty ones, except in displayName, where an
 * empty remark counts as unset.
 */
#include "app/core/models/friend_entity.h"

namespace {

// An integer as it is; anything else parsed from its text form.
std::optional<qint64> readLiveStatus(const Json &object)
{
    const Json *v = qv::json::find(object, {"liveStatus"});
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return qv::json::toOptInt(*v);
    // A status sent as text, such as "1", is accepted too. Text that is not a whole number gives
    // no status instead of 0, so it can't be mistaken for a real value.
    bool ok = false;
    const qint64 n = qv::json::toText(*v).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

FriendEntity FriendEntity::fromJson(const Json &object)
{
    using namespace qv::json;
    FriendEntity f;
    f.userUid = text(object, {"user_uid"});
    f.nickname = text(object, {"nickname", "nickName"});
    f.remark = optText(object, {"friendRemark", "friend_remark", "remark"});
    f.userAvatarFileName = optText(object, {"userAvatarFileName", "user_avatar_file_name"});
    f.whatsUp = optText(object, {"whatsUp", "what_s_up"});
    f.liveStatus = readLiveStatus(object);
    f.mobileNum = optText(object, {"friendMobileNum", "mobile_num"});
    f.moreDesc = optText(object, {"friendMoreDesc", "more_desc"});
    return f;
}

QString FriendEntity::displayName() const
{
    return remark && !remark->isEmpty() ? *remark : nickname;
}

FriendEntity FriendEntity::copyWith(const QString &newNickname) const
{
    FriendEntity f = *this;
    f.nickname = newNickname;
    return f;
}
