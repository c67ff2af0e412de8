/*
 * Supplies the option presets for calls and live rooms, the two-way mapping between track sources
 * and their LiveKit names, and the search for a camera track.
 */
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

QString rtcTrackSourceName(RtcTrackSource source)
{
    switch (source) {
    case RtcTrackSource::Camera:
        return QStringLiteral("camera");
    case RtcTrackSource::Microphone:
        return QStringLiteral("microphone");
    case RtcTrackSource::ScreenShare:
        return QStringLiteral("screen_share");
    case RtcTrackSource::ScreenShareAudio:
        return QStringLiteral("screen_share_audio");
    case RtcTrackSource::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

RtcTrackSource rtcTrackSourceFrom(QStringView name)
{
    // Compares against rtcTrackSourceName(), so the spellings live in that switch alone. A source
    // absent from this list reads back as Unknown, so a new one must go in both places.
    for (const RtcTrackSource source : {RtcTrackSource::Camera, RtcTrackSource::Microphone, RtcTrackSource::ScreenShare,
                                        RtcTrackSource::ScreenShareAudio})
        if (name == rtcTrackSourceName(source))
            return source;
    return RtcTrackSource::Unknown;
}

QString RtcRoom::firstCameraTrack(const QList<RtcParticipant> &participants)
{
    // A camera publication without a track yet is passed over, so a later participant's track can
    // be the one returned.
    for (const RtcParticipant &p : participants)
        for (const RtcPublication &pub : p.publications)
            if (pub.isCameraVideo() && pub.hasTrack())
                return pub.trackId;
    return {};
}
