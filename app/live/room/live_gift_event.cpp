/*
 * Turns the JSON payload of a room event into a gift value, and offers the two operations needed
 * to merge repeated gifts. An event name is checked first, then the payload is read field by field
 * through two tolerant helpers, so a missing or null field becomes a default. Only a payload that
 * is not an object, or a missing gift id, rejects the event.
 */
#include "app/live/room/live_gift_event.h"

#include "app/core/json/json.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr auto kLiveGiftEventTag = u"【GiftEffect】";

// Missing and null both give an empty string. A value that is not a string is kept as its JSON
// text, so an id sent as the number 42 reads as "42".
QString textOf(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

std::optional<qint64> intOf(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return std::nullopt;
    return qv::json::toOptInt(*it);
}

} // namespace

std::optional<DesktopGiftEvent> DesktopGiftEvent::fromRoomEvent(QStringView tag, const QString &event,
                                                                const Json *payload)
{
    // Other room events leave here without a log line, so only gifts are reported under the tag.
    if (event != QLatin1String("gift_sent"))
        return std::nullopt;
    auto gift = fromPayload(payload, QDateTime::currentMSecsSinceEpoch());
    qv::log::debugLine(qv::log::live(), tag, QStringLiteral("gift_sent 解析") + (gift ? QStringLiteral("成功→已入队特效控制器")
                                                                     : QStringLiteral("失败")));
    return gift;
}

std::optional<DesktopGiftEvent> DesktopGiftEvent::fromPayload(const Json *payload, qint64 nowMs)
{
    if (!payload || !payload->is_object()) {
        qv::log::debugLine(qv::log::live(), kLiveGiftEventTag, QStringLiteral("gift_sent payload 非 Map，已忽略: ")
                                     + (payload ? qv::json::dumpText(*payload) : QStringLiteral("null")));
        return std::nullopt;
    }
    const Json &o = *payload;
    DesktopGiftEvent e;
    e.giftId = textOf(o, "giftId");
    // The id is the one required field, since it is part of the combo key and the fallback of the
    // gift label.
    if (e.giftId.isEmpty()) {
        qv::log::debugLine(qv::log::live(), kLiveGiftEventTag, QStringLiteral("gift_sent 缺 giftId，已忽略: ") + qv::json::dumpText(o));
        return std::nullopt;
    }
    e.userId = textOf(o, "userId");
    e.nickname = textOf(o, "nickname");
    e.avatar = textOf(o, "avatar");
    e.receiverId = textOf(o, "receiverId");
    e.receiverNickname = textOf(o, "receiverNickname");
    e.giftName = textOf(o, "giftName");
    // Clamped while still 64 bits wide, so narrowing to int cannot wrap: a missing count gives 1,
    // 0 gives 1 and 250000 gives 99999.
    e.count = int(std::clamp<qint64>(intOf(o, "count").value_or(1), 1, kMaxCount));
    e.coinCost = intOf(o, "coinCost").value_or(0);
    // The caller's clock stands in only when the payload carries no usable time.
    e.ts = intOf(o, "ts").value_or(nowMs);
    return e;
}

DesktopGiftEvent DesktopGiftEvent::withMoreCount(int n) const
{
    DesktopGiftEvent e = *this;
    // The sum is taken in 64 bits and capped: 99990 plus 20 gives 99999. The other fields, the
    // time included, stay those of this event.
    e.count = int(std::clamp<qint64>(qint64(count) + n, 1, kMaxCount));
    return e;
}

bool DesktopGiftEvent::sameComboKey(const DesktopGiftEvent &other) const
{
    // The receiver counts too, so the same gift sent to two people stays two combos. Names, cost
    // and time are not compared.
    return userId == other.userId && giftId == other.giftId && receiverId == other.receiverId;
}
