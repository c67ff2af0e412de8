#pragma once

#include "app/im/protocol.h"
#include "app/im/protocol_payloads.h"

#include <QString>

#include <optional>

// Builders of the packets the client sends and parsers of what it receives.
// A parser gives none for text that is not JSON, not an object, or breaks a
// field rule.
class ProtocolFactory
{
public:
    // Packet types of the link.
    enum Type : int {
        Login = 0,
        KeepAlive = 1,
        CommonData = 2,
        Logout = 3,
        RecivedBack = 4,
        LoginResponse = 50,
        KeepAliveResponse = 51,
        ErrorResponse = 52,
        KickOut = 54,
    };

    static Protocol createPLoginInfo(const PLoginInfo &info);
    static Protocol createPKeepAlive(const QString &fromUserId);
    static Protocol createCommonData(const QString &dataContent, const QString &fromUserId, const QString &to,
                                     const std::optional<QString> &fingerPrint, int typeu);
    static Protocol createPLogoutInfo(const PLoginInfo &info);
    static Protocol createRecivedBack(const QString &from, const QString &to, const std::optional<QString> &fingerPrint,
                                      bool bridge);

    // JSON text of a payload record without its none-valued keys.
    template<typename Payload>
    static QString create(const Payload &payload)
    {
        return qv::json::dumpText(withoutNoneValues(payload.toJson()));
    }

    static std::optional<Protocol> parseFromString(const QString &text);
    static std::optional<PLoginInfoResponse> parsePLoginInfoResponse(const QString &text);
    static std::optional<PErrorResponse> parsePErrorResponse(const QString &text);
    static std::optional<PKickoutInfo> parsePKickoutInfo(const QString &text);
};
