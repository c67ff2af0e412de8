// One body as a meeting service reply and as a room socket message: the
// meeting, seat, listener, request, chat, ranking, snapshot and gift readers,
// and a socket frame split into its event and payload as the room service
// does, the payload then read as the room reads its events.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/core/json/json.h"
#include "app/live/room/live_gift_event.h"
#include "app/live/meeting/meeting_records.h"

namespace fuzz_meeting_replies {

void readRecords(const Json &value)
{
    if (!value.is_object())
        return;
    (void)MeetingSummary::fromJson(value);
    (void)VoiceRoomSeat::fromJson(value);
    (void)ListenerInfo::fromJson(value);
    (void)SpeakerRequest::fromJson(value);
    (void)VoiceRoomMessage::fromJson(value);
    (void)GiftRanking::fromJson(value);
    QString error;
    (void)VoiceRoomSnapshot::fromJson(value, &error);
    (void)DesktopCatalogGift::fromJson(value);
    (void)DesktopGiftCategory::fromJson(value);
}

QV_FUZZ_TARGET(meeting_replies)
{
    qv::fuzz::quiet();
    const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size));
    if (!json)
        return 0;
    readRecords(*json);
    if (!json->is_object())
        return 0;
    if (const Json *inner = qv::json::find(*json, {"data"})) {
        if (inner->is_array()) {
            for (const Json &item : *inner)
                readRecords(item);
        } else {
            readRecords(*inner);
        }
    }
    // A socket frame: {"event": ..., "payload": ...}.
    const Json *event = qv::json::find(*json, {"event"});
    const QString name = event ? qv::json::toText(*event) : QString();
    const auto payload = json->find("payload");
    const Json *p = payload != json->end() && !payload->is_null() ? &*payload : nullptr;
    (void)DesktopGiftEvent::fromRoomEvent(u"[fuzz] ", name, p);
    (void)DesktopGiftEvent::fromPayload(p, 1700000000000);
    if (p)
        readRecords(*p);
    return 0;
}

} // namespace fuzz_meeting_replies
