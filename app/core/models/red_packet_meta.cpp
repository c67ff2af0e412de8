/*
 * Reads a red packet or transfer from message JSON; each field stays unset when the content is
 * empty or unparsable.
 */
#include "app/core/models/red_packet_meta.h"

#include "app/core/json/json.h"

bool RedPacketMeta::isTransfer() const
{
    // The comparison ignores case, so "Transfer" matches too. A missing kind becomes empty text
    // and counts as a red packet.
    return messageKind.value_or(QString()).toLower() == QLatin1String("transfer");
}

RedPacketMeta RedPacketMeta::tryParse(const QString &content)
{
    RedPacketMeta meta;
    const auto obj = content.isEmpty() ? std::nullopt : qv::json::parseObject(content);
    if (!obj)
        return meta;
    meta.packetId = qv::json::optText(*obj, {"packet_id", "packetId"});
    meta.amount = qv::json::optText(*obj, {"amount"});
    meta.currency = qv::json::optText(*obj, {"currency"});
    meta.message = qv::json::optText(*obj, {"message"});
    meta.messageKind = qv::json::optText(*obj, {"message_kind"});
    meta.tradeNo = qv::json::optText(*obj, {"trade_no", "tradeNo"});
    return meta;
}
