/*
 * Reads a revoke notice from its JSON content, rewrites the names stored in it and words it for
 * display. Empty or unreadable content gives a meta with no field set, which displayText() then
 * words as a revoke by an unnamed other person. Renaming edits the JSON object itself rather than
 * the parsed struct, so keys the struct does not know survive.
 */
#include "app/core/models/revoked_meta.h"

#include "app/core/json/json.h"
#include "app/core/models/model_strings.h"

RevokedMeta RevokedMeta::tryParse(const QString &content)
{
    RevokedMeta meta;
    const auto obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return meta;
    meta.uid = qv::json::optText(*obj, {"uid"});
    meta.nickName = qv::json::optText(*obj, {"nickName"});
    meta.beUid = qv::json::optText(*obj, {"beUid"});
    meta.beNickName = qv::json::optText(*obj, {"beNickName"});
    meta.fpForMessage = qv::json::optText(*obj, {"fpForMessage"});
    return meta;
}

QString RevokedMeta::withNames(const QString &content, const QHash<QString, QString> &names)
{
    std::optional<Json> obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return content;
    bool changed = false;
    const auto rename = [&](const char *uidKey, const char *nameKey) {
        const std::optional<QString> uid = qv::json::optText(*obj, {uidKey});
        if (!uid)
            return;
        const auto it = names.constFind(*uid);
        // Skips the write when the name is unknown, empty or already current, so `changed` stays
        // false and the caller gets its own string back instead of a re-serialised copy.
        if (it == names.cend() || it->isEmpty() || qv::json::optText(*obj, {nameKey}) == *it)
            return;
        (*obj)[nameKey] = qv::json::utf8(*it);
        changed = true;
    };
    rename("uid", "nickName");
    rename("beUid", "beNickName");
    return changed ? qv::json::dumpText(*obj) : content;
}

QString RevokedMeta::displayText(const QString &content, const std::optional<QString> &selfUid)
{
    using namespace qv::models;
    const RevokedMeta meta = tryParse(content);
    const auto nameOr = [](const std::optional<QString> &name) {
        return name && !name->isEmpty() ? *name : text("revoke.other");
    };
    const auto quoted = [](const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); };

    const bool opIsSelf = selfUid && meta.uid && *selfUid == *meta.uid;
    const QString op = opIsSelf ? text("revoke.you") : quoted(nameOr(meta.nickName));

    const QString beUid = meta.beUid.value_or(QString());
    // A target is named only when it differs from a known recaller. With uid "7" and beUid "7",
    // someone recalled their own message, and the notice falls through to the plain form below.
    if (!beUid.isEmpty() && meta.uid && beUid != *meta.uid) {
        const bool targetIsSelf = selfUid && *selfUid == beUid;
        const QString target = targetIsSelf ? text("revoke.you") : quoted(nameOr(meta.beNickName));
        if (opIsSelf)
            return format("revoke.youRevokedTarget", {{QStringLiteral("target"), target}});
        if (targetIsSelf)
            return format("revoke.opRevokedYou", {{QStringLiteral("op"), op}});
        return format("revoke.opRevokedTarget", {{QStringLiteral("op"), op}, {QStringLiteral("target"), target}});
    }
    return format("revoke.opRevoked", {{QStringLiteral("op"), op}});
}
