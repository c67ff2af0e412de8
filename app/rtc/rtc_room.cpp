#include "app/rtc/rtc_room.h"

RtcRoomOptions RtcRoomOptions::forCall()
{
    RtcRoomOptions o;
    o.simulcast = false;
    o.dtx = true;
    o.red = true;
    return o;
}

RtcRoomOptions RtcRoomOptions::forRooms()
{
    RtcRoomOptions o;
    o.adaptiveStream = true;
    o.dynacast = true;
    o.stopLocalTrackOnUnpublish = true;
    return o;
}

QString RtcRoom::firstCameraTrack(const QList<RtcParticipant> &participants)
{
    for (const RtcParticipant &p : participants)
        for (const RtcPublication &pub : p.publications)
            if (pub.isCameraVideo() && pub.hasTrack())
                return pub.trackId;
    return {};
}
