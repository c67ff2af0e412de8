#pragma once

#include <QString>

#include <optional>

// A revoke notice: who recalled (uid, nickName) whose message (beUid,
// beNickName), and which one (fpForMessage).
struct RevokedMeta
{
    std::optional<QString> uid;
    std::optional<QString> nickName;
    std::optional<QString> beUid;
    std::optional<QString> beNickName;
    std::optional<QString> fpForMessage;

    static RevokedMeta tryParse(const QString &content);

    // The notice line, seen by `selfUid` (the signed-in user, when known).
    static QString displayText(const QString &content, const std::optional<QString> &selfUid);
};
