/*
 * Converts the user record between JSON and its struct, and makes altered copies of it. Reading
 * accepts several spellings for some keys while writing uses a single one, and each key written is
 * one that fromJson() accepts, so a saved record can be read back.
 */
#include "app/core/models/user_entity.h"

namespace {

Json userEntityOptional(const std::optional<QString> &s)
{
    return s ? Json(qv::json::utf8(*s)) : Json(nullptr);
}

} // namespace

UserEntity UserEntity::fromJson(const Json &object)
{
    using namespace qv::json;
    UserEntity u;
    u.userUid = text(object, {"user_uid"});
    u.token = text(object, {"token"});
    u.nickname = text(object, {"nickname", "nickName"});
    u.userMail = optText(object, {"user_mail"});
    u.userAvatarFileName = optText(object, {"userAvatarFileName", "user_avatar_file_name"});
    u.whatsUp = optText(object, {"whatsUp", "what_s_up"});
    u.userSex = optText(object, {"user_sex", "sex"});
    u.imLoginId = optText(object, {"imLoginId"});
    // The text "null" is dropped as well, so later code need only test whether the optional is
    // set.
    if (u.imLoginId && (u.imLoginId->isEmpty() || *u.imLoginId == QLatin1String("null")))
        u.imLoginId.reset();
    return u;
}

Json UserEntity::toJson() const
{
    Json o = Json::object();
    o["user_uid"] = qv::json::utf8(userUid);
    o["token"] = qv::json::utf8(token);
    o["nickname"] = qv::json::utf8(nickname);
    o["user_mail"] = userEntityOptional(userMail);
    o["userAvatarFileName"] = userEntityOptional(userAvatarFileName);
    o["whatsUp"] = userEntityOptional(whatsUp);
    o["user_sex"] = userEntityOptional(userSex);
    o["imLoginId"] = userEntityOptional(imLoginId);
    return o;
}

// An argument left out keeps the old value, so this cannot clear an optional field. An empty
// string is stored as given, without the check fromJson() makes on imLoginId.
UserEntity UserEntity::copyWith(std::optional<QString> newImLoginId, std::optional<QString> newNickname,
                                std::optional<QString> newToken, std::optional<QString> newUserAvatarFileName,
                                std::optional<QString> newWhatsUp) const
{
    UserEntity u = *this;
    if (newImLoginId)
        u.imLoginId = newImLoginId;
    if (newNickname)
        u.nickname = *newNickname;
    if (newToken)
        u.token = *newToken;
    if (newUserAvatarFileName)
        u.userAvatarFileName = newUserAvatarFileName;
    if (newWhatsUp)
        u.whatsUp = newWhatsUp;
    return u;
}
