// One input as the reply (status from its first byte, then the body) to
// every call of the meeting service client: meetings, call and room tokens,
// the voice-room snapshot, seats, listeners, room chat, egress, gifts and the
// gift catalogue, read as the client reads them, from a loopback server.

#include "fuzz_app.h"
#include "fuzz_http.h"
#include "fuzz_target.h"

#include "app/live/meeting/meeting_api.h"

QV_FUZZ_TARGET(meeting_api_replies)
{
    qv::fuzz::ensureApp("fuzz_meeting_api_replies");
    static qv::fuzz::ReplyServer server;
    static MeetingApi *api = [] {
        auto *made = new MeetingApi(server.base() + QStringLiteral("/api"));
        made->timeoutMs = 5000;
        return made;
    }();
    server.take(data, size);
    const QString m = QStringLiteral("m1");
    const QString u = QStringLiteral("u1");
    const QString n = QStringLiteral("Ann");
    const QString a = QStringLiteral("https://cdn.example/a.png");
    CreateMeetingRequest create;
    create.name = QStringLiteral("Room");
    create.hostId = u;
    create.startTime = 1700000000000;
    create.meetingType = QStringLiteral("voice_room");
    qv::fuzz::finish(api->listMeetings(u));
    qv::fuzz::finish(api->createMeeting(create));
    qv::fuzz::finish(api->fetchMeetingDetail(m));
    qv::fuzz::finish(api->deleteMeeting(m, u));
    qv::fuzz::finish(api->getCallToken(u, QStringLiteral("u2"), n, true));
    qv::fuzz::finish(api->getVoiceRoomSnapshot(m, u));
    qv::fuzz::finish(api->sendVoiceRoomMessage(m, u, n, a, QStringLiteral("hi")));
    qv::fuzz::finish(api->getVoiceRoomLiveKitToken(m, u, n, QStringLiteral("host")));
    qv::fuzz::finish(api->getVideoLiveRtcToken(m, u, n, QStringLiteral("audience")));
    qv::fuzz::finish(api->startAudioLiveEgress(m, u));
    qv::fuzz::finish(api->requestSeat(m, u, n, a));
    qv::fuzz::finish(api->inviteToSeat(m, u, QStringLiteral("u2"), n, a));
    qv::fuzz::finish(api->muteSeat(m, QStringLiteral("u2"), u));
    qv::fuzz::finish(api->heartbeatSeat(m, u));
    qv::fuzz::finish(api->joinAsListener(m, u, n, a));
    qv::fuzz::finish(api->sendVoiceRoomGift(m, u, n, a, QStringLiteral("g1"), QStringLiteral("Rose"), {}));
    qv::fuzz::finish(api->fetchVoiceRoomGiftCatalog());
    qv::fuzz::finish(api->fetchVoiceRoomGiftPrices());
    return 0;
}
