#pragma once

// One group the signed-in user belongs to.

#include "app/core/json/json.h"

#include <QString>

#include <optional>

struct GroupEntity
{
    QString gId;
    QString gName;
    std::optional<QString> ownerUid;
    bool myIsAdmin = false;

    bool operator==(const GroupEntity &) const = default;

    static GroupEntity fromJson(const Json &object);
};
