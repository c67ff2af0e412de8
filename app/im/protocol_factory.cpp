/*
 * Builds the outgoing packets of the IM link and reads incoming text back into packets and
 * payloads. Builders serialize a payload where there is one and wrap it in a Protocol, with the
 * link's own requests addressed to the server id "0". Parsers first turn the text into a JSON
 * object, then leave the field rules to the type's fromJson.
 */
#include "app/im/protocol_factory.h"

Protocol ProtocolFactory::createPLoginInfo(const PLoginInfo &info)
{
    return Protocol(Login, create(info), info.loginUserId, QStringLiteral("0"));
}

Protocol ProtocolFactory::createPKeepAlive(const QString &fromUserId)
{
    return Protocol(KeepAlive, create(PKeepAlive{}), fromUserId, QStringLiteral("0"));
}

Protocol ProtocolFactory::createCommonData(const QString &dataContent, const QString &fromUserId, const QString &to,
                                           const std::optional<QString> &fingerPrint, int typeu)
{
    // The `true` asks for QoS, so a missing fingerprint is generated by the Protocol constructor.
    return Protocol(CommonData, dataContent, fromUserId, to, {true, fingerPrint, typeu});
}

Protocol ProtocolFactory::createPLogoutInfo(const PLoginInfo &info)
{
    return Protocol(Logout, std::nullopt, info.loginUserId, QStringLiteral("0"));
}

Protocol ProtocolFactory::createRecivedBack(const QString &from, const QString &to,
                                            const std::optional<QString> &fingerPrint, bool bridge)
{
    // The acknowledged fingerprint travels as the content. The packet itself has no QoS and no fp,
    // so an acknowledgement is not queued for one of its own.
    Protocol p(RecivedBack, fingerPrint, from, to);
    p.bridge = bridge;
    return p;
}

std::optional<Protocol> ProtocolFactory::parseFromString(const QString &text)
{
    const auto obj = qv::json::parseObject(text);
    if (!obj)
        return std::nullopt;
    return Protocol::fromJson(*obj);
}

std::optional<PLoginInfoResponse> ProtocolFactory::parsePLoginInfoResponse(const QString &text)
{
    const auto obj = qv::json::parseObject(text);
    return obj ? PLoginInfoResponse::fromJson(*obj) : std::nullopt;
}

std::optional<PErrorResponse> ProtocolFactory::parsePErrorResponse(const QString &text)
{
    const auto obj = qv::json::parseObject(text);
    return obj ? PErrorResponse::fromJson(*obj) : std::nullopt;
}

std::optional<PKickoutInfo> ProtocolFactory::parsePKickoutInfo(const QString &text)
{
    const auto obj = qv::json::parseObject(text);
    return obj ? PKickoutInfo::fromJson(*obj) : std::nullopt;
}
