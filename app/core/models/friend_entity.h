#pragma once

// One friend of the roster.

#include "app/core/json/json.h"

#include <QString>

#include <optional>

struct FriendEntity
{
    QString userUid;
    QString nickname;
    std::optional<QString> remark;
    std::optional<QString> userAvatarFileName;
    std::optional<QString> whatsUp;
    std::optional<qint64> liveStatus;
    std::optional<QString> mobileNum;
    std::optional<QString> moreDesc;

    bool operator==(const FriendEntity &) const = default;

    static FriendEntity fromJson(const Json &object);

    // The remark when it is set, else the nickname.
    QString displayName() const;
    FriendEntity copyWith(const QString &newNickname) const;
};
