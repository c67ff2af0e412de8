#pragma once

#include <QHash>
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
    // The notice with the names it carries replaced by those in `names` (by
    // uid): the recaller's and the author's names as the reader calls them
    // now. Content that is not a notice comes back unchanged.
    static QString withNames(const QString &content, const QHash<QString, QString> &names);
};
