/*
 * Finds the meeting id, title and kind in a card's content. Content that is not a JSON object can
 * still yield an id, but no title or kind.
 */
#include "app/core/models/meeting_card_meta.h"

#include "app/core/json/json.h"

#include <QRegularExpression>

namespace {

bool isMeetingId(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{8}$"));
    return re.match(s).hasMatch();
}

// The first run of exactly eight digits anywhere in the raw content.
std::optional<QString> findMeetingId(const QString &raw)
{
    // The neighbours must be non-digits or the ends of the text: "id=12345678," gives 12345678,
    // while the nine digits 123456789 give nothing.
    static const QRegularExpression re(QStringLiteral("(?:^|[^0-9])([0-9]{8})(?:[^0-9]|$)"));
    const auto m = re.match(raw);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

} // namespace

MeetingCardMeta MeetingCardMeta::tryParse(const QString &content)
{
    MeetingCardMeta meta;
    if (content.isEmpty())
        return meta;
    const auto obj = qv::json::parseObject(content);
    if (obj) {
        const auto id = qv::json::optText(*obj, {"meetingId", "meeting_id", "id"});
        // A missing or malformed id field falls back to searching the whole raw text, other fields
        // included.
        meta.meetingId = id && isMeetingId(*id) ? id : findMeetingId(content);
        meta.title = qv::json::optText(*obj, {"title", "name"});
        meta.kind = qv::json::optText(*obj, {"kind", "message_kind"});
    } else {
        meta.meetingId = findMeetingId(content);
    }
    return meta;
}
