#pragma once

#include <QString>

#include <optional>

// A personal card or a group card (type 1).
struct ContactMeta
{
    int type = 0;
    QString uid;
    QString nickName;
    std::optional<QString> desc;

    bool isGroupCard() const { return type == 1; }

    static ContactMeta tryParse(const QString &content);
};
