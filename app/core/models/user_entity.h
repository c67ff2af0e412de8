#pragma once

// The signed-in user, as the account and IM servers describe it; also saved
// locally (preference "saved_user") in the form toJson() writes.

#include "app/core/json/json.h"

#include <QString>

#include <optional>

struct UserEntity
{
    QString userUid;
    QString token; // IM token of the REST and IM calls
    QString nickname;
    std::optional<QString> userMail;
    std::optional<QString> userAvatarFileName;
    std::optional<QString> whatsUp; // personal signature
    std::optional<QString> userSex;
    std::optional<QString> imLoginId; // "" and "null" read as none

    bool operator==(const UserEntity &) const = default;

    static UserEntity fromJson(const Json &object);
    // The eight keys in order, absent values as null.
    Json toJson() const;

    UserEntity copyWith(std::optional<QString> newImLoginId = std::nullopt,
                        std::optional<QString> newNickname = std::nullopt,
                        std::optional<QString> newToken = std::nullopt,
                        std::optional<QString> newUserAvatarFileName = std::nullopt,
                        std::optional<QString> newWhatsUp = std::nullopt) const;
};
