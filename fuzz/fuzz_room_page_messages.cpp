// One input as a message of the room page's bridge (the "rtc" handler's
// argument list), its first byte choosing the room's state: answers, room
// events with their snapshot of participants and tracks, and video pictures
// (JPEG, base64).

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/rtc/webrtc/web_rtc_room.h"

struct WebRtcRoomFuzz
{
    static void message(WebRtcRoom &room, RtcConnectionState state, const QString &argsJson)
    {
        room.setState(state);
        room.onMessage(argsJson);
        // Events kept while connecting are handed on once connected.
        if (state == RtcConnectionState::Connecting) {
            room.setState(RtcConnectionState::Connected);
            for (const QJsonObject &early : std::exchange(room.m_early, {}))
                room.onEvent(early, true);
        }
    }
};

QV_FUZZ_TARGET(room_page_messages)
{
    qv::fuzz::ensureApp("fuzz_room_page_messages");
    if (size == 0)
        return 0;
    const auto state = static_cast<RtcConnectionState>(data[0] % 4);
    WebRtcRoom room(RtcRoomOptions{}, QStringLiteral("ws://127.0.0.1:9"));
    WebRtcRoomFuzz::message(room, state, qv::fuzz::text(data + 1, size - 1));
    (void)room.remoteParticipants();
    QCoreApplication::processEvents();
    return 0;
}
