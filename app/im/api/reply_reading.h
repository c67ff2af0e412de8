#pragma once

#include "app/core/json/json.h"
#include "app/im/rest/rest_response.h"

#include <QString>

#include <optional>

// How the API wrappers read a `rest_post` reply.

// Yes/no: a success whose returnValue as text, trimmed, is "1".
bool isYes(const RestResponse &response);
// Text: the trimmed returnValue text of a success, else none.
std::optional<QString> trimmedText(const RestResponse &response);
// The returnValue decoded as JSON (it usually carries JSON text): none for an
// unsuccessful reply, an empty or "null" text, or text that is not JSON.
std::optional<Json> decodedReturnValue(const RestResponse &response);
