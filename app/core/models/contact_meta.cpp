/*
 * Reads a contact card from message JSON; empty or unparsable content yields the default record,
 * whose type 0 makes isGroupCard() false.
 */
#include "app/core/models/contact_meta.h"

#include "app/core/json/json.h"

ContactMeta ContactMeta::tryParse(const QString &content)
{
    ContactMeta meta;
    const auto obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return meta;
    meta.type = int(qv::json::integer(*obj, {"type"}));
    meta.uid = qv::json::text(*obj, {"uid"});
    meta.nickName = qv::json::text(*obj, {"nickName"});
    meta.desc = qv::json::optText(*obj, {"desc"});
    return meta;
}
