/*
 * Builds and reads the negotiation message and holds the rules by which each side settles the
 * line, the room name and the requesting side. Nothing here keeps state. Text from the peer goes
 * through tryParse, which filters the modes, before chooseAnswerMode can weigh them. Room name and
 * requester both rest on compareNumericUids, so two sides holding the same pair of integer uids
 * reach matching results without another message.
 */
#include "app/call/call_signaling.h"

#include "app/core/json/json.h"

namespace CallMediaMode {

bool isValid(const QString &mode)
{
    return mode == kLumivorAv || mode == kLiveKit;
}

QStringList ownCaps()
{
    return {kLumivorAv, kLiveKit};
}

} // namespace CallMediaMode

namespace {

QString mediaOf(bool video)
{
    return video ? QStringLiteral("video") : QStringLiteral("audio");
}

QString validModeOrEmpty(const QString &text)
{
    return CallMediaMode::isValid(text) ? text : QString();
}

// Sign and digits without leading zeros; none when `text` is not an integer.
std::optional<std::pair<bool, QString>> integerParts(const QString &text)
{
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass; an inner blank, a point or a second sign makes the text no integer.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Stops before the last digit, so "007" becomes "7" and "000" becomes "0", not empty text.
    int i = 0;
    while (i < digits.size() - 1 && digits.at(i) == u'0')
        ++i;
    digits = digits.mid(i);
    // "-0" must equal "0", so zero carries no sign.
    if (digits == u"0")
        negative = false;
    return std::make_pair(negative, digits);
}

} // namespace

CallCapsMessage CallCapsMessage::offer()
{
    return {QStringLiteral("caps"), CallMediaMode::ownCaps(), CallMediaMode::kLiveKit, QString(),
            QStringLiteral("audio")};
}

CallCapsMessage CallCapsMessage::answerCaps(bool video)
{
    return {QStringLiteral("caps"), CallMediaMode::ownCaps(), QString(), QString(), mediaOf(video)};
}

CallCapsMessage CallCapsMessage::pick(const QString &mode, bool video)
{
    return {QStringLiteral("pick"), CallMediaMode::ownCaps(), QString(), mode, mediaOf(video)};
}

CallCapsMessage CallCapsMessage::switchTo(const QString &mode, bool video)
{
    return {QStringLiteral("switch"), QStringList(), QString(), mode, mediaOf(video)};
}

QString CallCapsMessage::encode() const
{
    Json body = Json::object();
    body["v"] = 1;
    body["op"] = qv::json::utf8(op);
    Json list = Json::array();
    for (const QString &c : caps)
        list.push_back(qv::json::utf8(c));
    body["caps"] = list;
    body["prefer"] = qv::json::utf8(prefer);
    body["mode"] = qv::json::utf8(mode);
    body["media"] = qv::json::utf8(media);
    return qv::json::dumpText(body);
}

std::optional<CallCapsMessage> CallCapsMessage::tryParse(const QString &content)
{
    if (content.isEmpty())
        return std::nullopt;
    const std::optional<Json> json = qv::json::parseObject(content);
    if (!json)
        return std::nullopt;
    // A missing key reads as empty text: that rejects the message for "op", but only leaves
    // "prefer" or "mode" empty.
    auto textOf = [&](const char *key) {
        const auto it = json->find(key);
        return it == json->end() ? QString() : qv::json::toText(*it);
    };
    CallCapsMessage m;
    m.op = textOf("op");
    if (m.op != u"caps" && m.op != u"pick" && m.op != u"switch")
        return std::nullopt;
    // When "caps" is missing or not an array, the message still parses, with an empty list.
    if (const auto caps = json->find("caps"); caps != json->end() && caps->is_array()) {
        for (const Json &item : *caps) {
            const QString mode = qv::json::toText(item);
            if (CallMediaMode::isValid(mode))
                m.caps.append(mode);
        }
    }
    m.prefer = validModeOrEmpty(textOf("prefer"));
    m.mode = validModeOrEmpty(textOf("mode"));
    m.media = textOf("media") == u"video" ? QStringLiteral("video") : QStringLiteral("audio");
    return m;
}

QString chooseAnswerMode(const QStringList &peerCaps, const QString &peerPrefer)
{
    const QStringList own = CallMediaMode::ownCaps();
    if (!peerPrefer.isEmpty() && peerCaps.contains(peerPrefer) && own.contains(peerPrefer))
        return peerPrefer;
    // The peer's order decides: with no preference, a list of "livekit", "lumivorav" gives
    // "livekit".
    for (const QString &mode : peerCaps)
        if (own.contains(mode))
            return mode;
    return CallMediaMode::kLumivorAv;
}

std::optional<int> compareNumericUids(const QString &a, const QString &b)
{
    const auto x = integerParts(a.trimmed());
    const auto y = integerParts(b.trimmed());
    if (!x || !y)
        return std::nullopt;
    // With different signs the negative one is smaller, whatever the digits.
    if (x->first != y->first)
        return x->first ? -1 : 1;
    int magnitude = 0;
    // Without leading zeros the longer number is larger, as 1000 against 999, and at equal length
    // text order is number order. No conversion takes place, so long uids cannot overflow.
    if (x->second.size() != y->second.size())
        magnitude = x->second.size() < y->second.size() ? -1 : 1;
    else
        magnitude = x->second < y->second ? -1 : (x->second == y->second ? 0 : 1);
    // Below zero the larger magnitude is the smaller number: -12 against -5 has magnitude 1 and
    // gives -1.
    return x->first ? -magnitude : magnitude;
}

QString buildCallRoomName(const QString &uidA, const QString &uidB)
{
    const QString a = uidA.trimmed();
    const QString b = uidB.trimmed();
    const std::optional<int> order = compareNumericUids(a, b);
    if (!order || *order == 0)
        return {};
    // Uids 25 and 9 give "call_9_25" in either argument order, so both sides meet in one room.
    return *order < 0 ? QStringLiteral("call_%1_%2").arg(a, b) : QStringLiteral("call_%1_%2").arg(b, a);
}

bool lavRequesterIsMe(const QString &ownUid, const QString &peerUid, bool isCaller)
{
    const std::optional<int> order = compareNumericUids(ownUid, peerUid);
    // Without an order the role decides, so that one side requests and the other waits.
    if (!order || *order == 0)
        return isCaller;
    return *order < 0;
}
