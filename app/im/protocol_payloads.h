#pragma once

#include "app/core/json/json.h"

#include <QString>

#include <optional>

// Bodies carried as JSON text in a packet's dataContent by the link's own
// packet types. toJson() gives every key in order (none as null).

struct PLoginInfo
{
    QString loginUserId;
    QString loginToken;
    std::optional<QString> extra;
    qint64 firstLoginTime = 0;

    Json toJson() const;
};

struct PKeepAlive
{
    Json toJson() const { return Json::object(); }
};

struct PLoginInfoResponse
{
    int code = 0;
    qint64 firstLoginTime = 0;

    Json toJson() const;
    static std::optional<PLoginInfoResponse> fromJson(const Json &object);
};

struct PErrorResponse
{
    int errorCode = 0;
    std::optional<QString> errorMsg;

    Json toJson() const;
    static std::optional<PErrorResponse> fromJson(const Json &object);
};

struct PKickoutInfo
{
    int code = 0;
    QString reason;

    Json toJson() const;
    // "{code: <code>, reason: <reason>}", the form shown to the application.
    QString toText() const;
    static std::optional<PKickoutInfo> fromJson(const Json &object);
};
