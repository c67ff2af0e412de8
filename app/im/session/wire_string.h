#pragma once

// A text field of a record from the IM link or the phone.

#include "app/core/json/json.h"

#include <QString>

#include <optional>
#include <string_view>

// None for a missing value, an empty text form and "null"; an object or a
// list gives its JSON text.
inline std::optional<QString> wireString(const Json &object, std::string_view key)
{
    const Json *value = qv::json::find(object, {key});
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = value->is_object() || value->is_array() ? qv::json::dumpText(*value)
                                                                 : qv::json::toText(*value);
    if (text.isEmpty() || text == QStringLiteral("null"))
        return std::nullopt;
    return text;
}
