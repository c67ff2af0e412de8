/*
 * Converts the link's payload records to JSON and reads the server's answers back. Writers emit
 * unset texts as null, which ProtocolFactory::create later drops from the wire text. Readers
 * return a record only when every required field is present with the right type and range, so
 * callers never see a half-filled one.
 */
#include "app/im/protocol_payloads.h"

#include <cmath>
#include <limits>

namespace {

// A required integer: present, not null and a JSON number (floats truncate).
std::optional<qint64> requiredInt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A null value is not a number, so it fails here just like a missing key.
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return qv::json::toOptInt(*it);
}

std::optional<int> requiredInt32(const Json &object, const char *key)
{
    const auto v = requiredInt(object, key);
    // Refuses rather than wraps: 2147483648 gives none instead of a negative code.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

Json optionalText(const std::optional<QString> &t)
{
    return t ? Json(qv::json::utf8(*t)) : Json(nullptr);
}

} // namespace

Json PLoginInfo::toJson() const
{
    Json j = Json::object();
    j["loginUserId"] = qv::json::utf8(loginUserId);
    j["loginToken"] = qv::json::utf8(loginToken);
    j["extra"] = optionalText(extra);
    j["firstLoginTime"] = firstLoginTime;
    return j;
}

Json PLoginInfoResponse::toJson() const
{
    Json j = Json::object();
    j["code"] = code;
    j["firstLoginTime"] = firstLoginTime;
    return j;
}

std::optional<PLoginInfoResponse> PLoginInfoResponse::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto code = requiredInt32(object, "code");
    const auto first = requiredInt(object, "firstLoginTime");
    if (!code || !first)
        return std::nullopt;
    return PLoginInfoResponse{*code, *first};
}

Json PErrorResponse::toJson() const
{
    Json j = Json::object();
    j["errorCode"] = errorCode;
    j["errorMsg"] = optionalText(errorMsg);
    return j;
}

std::optional<PErrorResponse> PErrorResponse::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto code = requiredInt32(object, "errorCode");
    if (!code)
        return std::nullopt;
    std::optional<QString> msg;
    // The message is optional: when it is absent, null or has no text form, the error is still
    // accepted with its code alone.
    if (const auto it = object.find("errorMsg"); it != object.end() && !it->is_null())
        msg = qv::json::toOptText(*it);
    return PErrorResponse{*code, msg};
}

Json PKickoutInfo::toJson() const
{
    Json j = Json::object();
    j["code"] = code;
    j["reason"] = qv::json::utf8(reason);
    return j;
}

QString PKickoutInfo::toText() const
{
    // The reason is inserted last, so a "%1" inside it stays as it is. Code 2 with reason "x"
    // gives "{code: 2, reason: x}".
    return QStringLiteral("{code: %1, reason: %2}").arg(code).arg(reason);
}

std::optional<PKickoutInfo> PKickoutInfo::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto code = requiredInt32(object, "code");
    const auto it = object.find("reason");
    // Unlike an error's message, the reason is required and must be a JSON string; a number or
    // null fails the whole read.
    if (!code || it == object.end() || !it->is_string())
        return std::nullopt;
    return PKickoutInfo{*code, qv::json::qstr(it->get<std::string>())};
}
