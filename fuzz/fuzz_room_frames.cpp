// One input as a frame of the room socket, handed to the service as its
// socket hands them over (onFrame), the event read as the room reads it (the
// gift it may carry).

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/live/room/live_gift_event.h"
#include "app/live/room/voice_room_ws_service.h"

struct VoiceRoomRealtimeFuzz
{
    static void frame(VoiceRoomRealtimeService &service, const QByteArray &bytes) { service.onFrame(bytes); }
};

QV_FUZZ_TARGET(room_frames)
{
    qv::fuzz::ensureApp("fuzz_room_frames");
    static VoiceRoomRealtimeService *service = [] {
        auto *made = new VoiceRoomRealtimeService(QStringLiteral("http://127.0.0.1:9/api"), QStringLiteral("m1"),
                                                  QStringLiteral("u1"));
        made->onEvent = [](const VoiceRoomRealtimeEvent &event) {
            (void)DesktopGiftEvent::fromRoomEvent(u"[fuzz] ", event.event, event.payload.get());
            (void)DesktopGiftEvent::fromPayload(event.payload.get(), 1700000000000);
        };
        return made;
    }();
    VoiceRoomRealtimeFuzz::frame(*service, qv::fuzz::bytes(data, size));
    return 0;
}
