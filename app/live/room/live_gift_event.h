#pragma once

// A gift sent in a room, as the room WebSocket's "gift_sent" event carries it.

#include <QMetaType>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

struct DesktopGiftEvent
{
    QString userId;
    QString nickname;
    QString avatar;
    QString receiverId;
    QString receiverNickname;
    QString giftId; // never empty
    QString giftName;
    int count = 1;  // 1..99999
    qint64 coinCost = 0;
    qint64 ts = 0;  // milliseconds since the epoch

    static constexpr int kMaxCount = 99999;

    // None (with a log line) when the payload is not an object or names no gift.
    static std::optional<DesktopGiftEvent> fromPayload(const Json *payload, qint64 nowMs);
    // The gift of a room WebSocket event: none unless `event` is "gift_sent"
    // with a readable payload; the outcome is logged under `tag`.
    static std::optional<DesktopGiftEvent> fromRoomEvent(QStringView tag, const QString &event, const Json *payload);
    DesktopGiftEvent withMoreCount(int n) const;
    bool sameComboKey(const DesktopGiftEvent &other) const;
    // Sender label: the nickname, else the user id; gift label: the name, else the id.
    QString senderLabel() const { return nickname.isEmpty() ? userId : nickname; }
    QString giftLabel() const { return giftName.isEmpty() ? giftId : giftName; }
};

Q_DECLARE_METATYPE(DesktopGiftEvent)
