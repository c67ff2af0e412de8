/*
 * Extracts the title, text and preview picture name of a location message; empty or unparsable
 * content leaves all three unset, with no error reported.
 */
#include "app/core/models/location_meta.h"

#include "app/core/json/json.h"

LocationMeta LocationMeta::tryParse(const QString &content)
{
    LocationMeta meta;
    const auto obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return meta;
    meta.locationTitle = qv::json::optText(*obj, {"locationTitle"});
    meta.locationContent = qv::json::optText(*obj, {"locationContent"});
    meta.prewviewImgFileName = qv::json::optText(*obj, {"prewviewImgFileName"});
    return meta;
}
