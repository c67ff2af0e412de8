/*
 * Carries six optional texts about a red packet or a transfer, which a static parser fills from a
 * message's content string.
 */
#pragma once

#include <QString>

#include <optional>

// A red packet or a transfer.
struct RedPacketMeta
{
    std::optional<QString> packetId;
    std::optional<QString> amount;
    std::optional<QString> currency;
    std::optional<QString> message;
    std::optional<QString> messageKind;
    std::optional<QString> tradeNo;

    bool isTransfer() const;

    static RedPacketMeta tryParse(const QString &content);
};
