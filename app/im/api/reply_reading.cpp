/*
 * Reads a REST reply as a yes/no, a trimmed text or decoded JSON, with success required in each
 * case.
 */
#include "app/im/api/reply_reading.h"

bool isYes(const RestResponse &response)
{
    return response.success && response.returnValueAsString().value_or(QString()).trimmed() == QLatin1String("1");
}

std::optional<QString> trimmedText(const RestResponse &response)
{
    if (!response.success)
        return std::nullopt;
    // A success without a returnValue gives an empty text, not none, so callers still see it as
    // done.
    return response.returnValueAsString().value_or(QString()).trimmed();
}

std::optional<Json> decodedReturnValue(const RestResponse &response)
{
    if (!response.success || response.failed())
        return std::nullopt;
    const QString text = response.returnValueAsString().value_or(QString()).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    return qv::json::parse(text);
}
