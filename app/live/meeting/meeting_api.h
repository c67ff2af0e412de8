#pragma once

// The meeting service client: meetings, one-to-one call tokens, voice-room
// snapshots, seats, listeners, room chat, LiveKit room tokens, egress, gifts
// and the gift catalogue. It keeps nothing but its HTTP client; each page that
// talks to the service makes its own.
//
// Every reply is an envelope {"success": bool, "data": ...}; an operation
// succeeds only when "success" is the JSON value true. Transport errors,
// statuses outside 2xx, time-outs and bodies that are not a JSON object give
// the operation's failure value (none, false, an empty list); a successful
// reply whose "data" has the wrong shape is an error (ApiResult failure).
//
// No credentials are sent: the caller's identity travels in the body or query
// (user_id, host_id, operator_id), as the service expects.
//
// Main thread; several calls may run at once.

#include "app/im/rest/api_result.h"
#include "app/live/meeting/meeting_records.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// One invitee of a private meeting.
struct MeetingInvitee
{
    QString userId;
    QString nickname;
    QString avatar;
};

struct CreateMeetingRequest
{
    QString name;
    QString description;
    QString hostId;
    QString hostName;
    QString hostAvatar;
    qint64 startTime = 0; // milliseconds since the epoch
    qint64 duration = 60; // minutes
    bool showToPublic = false;
    QString meetingType;  // "voice_room" or "video_live_room"
    QString rtcEngine;    // sent when not empty
    QList<MeetingInvitee> invitees; // sent only for a private meeting
};

// The LiveKit access of a room or call: "token" and "wsUrl" (or "url").
struct MeetingRtcToken
{
    QVariantMap data;
    QString token() const;
    QString url() const; // "wsUrl", else "url"
};

class MeetingApi
{
public:
    // `baseUrl`: the service's REST base ("https://host/api"); empty takes
    // MeetingEndpoints::apiBaseUrl().
    explicit MeetingApi(QString baseUrl = {});
    ~MeetingApi();
    MeetingApi(const MeetingApi &) = delete;
    MeetingApi &operator=(const MeetingApi &) = delete;

    const QString &baseUrl() const { return m_base; }
    // A request that has not finished after this long fails like a transport
    // error (0: never).
    int timeoutMs = 20000;

    QCoro::Task<ApiResult<QList<MeetingSummary>>> listMeetings(QString userId);
    QCoro::Task<std::optional<MeetingSummary>> createMeeting(CreateMeetingRequest request);
    QCoro::Task<MeetingFetchResult> fetchMeetingDetail(QString meetingId);
    QCoro::Task<bool> deleteMeeting(QString meetingId, QString hostId);

    QCoro::Task<std::optional<MeetingRtcToken>> getCallToken(QString userId, QString peerId, QString nickname,
                                                             bool video);
    QCoro::Task<ApiResult<std::optional<VoiceRoomSnapshot>>> getVoiceRoomSnapshot(QString meetingId, QString userId);
    QCoro::Task<bool> sendVoiceRoomMessage(QString meetingId, QString userId, QString nickname, QString avatar,
                                           QString content);
    // role: "host", "speaker" or "audience".
    QCoro::Task<std::optional<MeetingRtcToken>> getVoiceRoomLiveKitToken(QString meetingId, QString userId,
                                                                         QString nickname, QString role);
    QCoro::Task<std::optional<MeetingRtcToken>> getVideoLiveRtcToken(QString meetingId, QString userId,
                                                                     QString nickname, QString role);
    QCoro::Task<bool> startAudioLiveEgress(QString meetingId, QString hostId);
    QCoro::Task<bool> stopAudioLiveEgress(QString meetingId, QString hostId);
    QCoro::Task<bool> startVideoLiveEgress(QString meetingId, QString hostId);
    QCoro::Task<bool> stopVideoLiveEgress(QString meetingId, QString hostId);

    QCoro::Task<bool> requestSeat(QString meetingId, QString userId, QString nickname, QString avatar);
    QCoro::Task<bool> cancelSeatRequest(QString meetingId, QString userId);
    QCoro::Task<bool> approveSeatRequest(QString meetingId, QString hostId, QString userId);
    QCoro::Task<bool> rejectSeatRequest(QString meetingId, QString hostId, QString userId);
    QCoro::Task<bool> inviteToSeat(QString meetingId, QString hostId, QString userId, QString nickname,
                                   QString avatar);
    QCoro::Task<bool> muteSeat(QString meetingId, QString targetUserId, QString operatorId);
    QCoro::Task<bool> unmuteSeat(QString meetingId, QString targetUserId, QString operatorId);
    QCoro::Task<bool> leaveSeat(QString meetingId, QString targetUserId, QString operatorId);
    QCoro::Task<bool> heartbeatSeat(QString meetingId, QString userId);
    QCoro::Task<void> joinAsListener(QString meetingId, QString userId, QString nickname, QString avatar);
    QCoro::Task<void> leaveAsListener(QString meetingId, QString userId);

    // receiverId empty: a gift to the room.
    QCoro::Task<VoiceRoomGiftSendResult> sendVoiceRoomGift(QString meetingId, QString userId, QString nickname,
                                                           QString avatar, QString giftId, QString giftName,
                                                           QString receiverId);
    // Also replaces DesktopGiftCatalogCache on success.
    QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> fetchVoiceRoomGiftCatalog();
    QCoro::Task<std::optional<QMap<QString, qint64>>> fetchVoiceRoomGiftPrices();

private:
    QString m_base;
    std::shared_ptr<QNetworkAccessManager> m_nam;
};
