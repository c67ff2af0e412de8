#pragma once

// The records the meeting service's replies are read into: the meeting list
// entry, the result of a meeting lookup, the room snapshot with its seats,
// listeners, chat lines, seat requests and gift rankings, the gift catalogue
// and its per-window cache, and the outcome of sending a gift. Readers never
// fail on a scalar: a missing, null or mistyped value gives the field's
// default. Only a snapshot whose lists are not lists of objects is refused.
//
// Also the schedule texts of the meeting cards and the completion of gift
// resource paths against the meeting service's origin.

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

// The integer rule of every meeting record: a number gives its integer part;
// any other non-null value is parsed from its text; else `fallback`.
qint64 meetingAsInt(const Json &value, qint64 fallback = 0);

struct MeetingSummary
{
    enum Status { Upcoming = 0, Ongoing = 1, Ended = 2 };

    QString id;
    QString title;
    QString type;
    QString hostId;
    QString hostName;
    QString hostAvatar;
    bool showToPublic = true;
    qint64 startTime = 0; // milliseconds since the epoch; 0 or less: open-ended
    qint64 duration = 60; // minutes
    bool requirePassword = false;
    QString password;

    // Accepts camelCase and snake_case keys.
    static MeetingSummary fromJson(const Json &object);

    // By the clock (the service's own status is not used).
    Status computedStatus(qint64 nowMs) const;
    Status computedStatus() const;
    bool isUpcoming() const { return computedStatus() == Upcoming; }
    bool isOngoing() const { return computedStatus() == Ongoing; }
    bool isEnded() const { return computedStatus() == Ended; }
    bool isVideoLive() const { return type.contains(QLatin1String("video")); }
    bool isVoiceRoom() const { return type.contains(QLatin1String("voice")); }
};

// A meeting lookup: found, not found, or the service could not be reached.
struct MeetingFetchResult
{
    std::optional<MeetingSummary> meeting;
    bool networkError = false;
    bool found = false;

    static MeetingFetchResult foundMeeting(MeetingSummary m) { return {std::move(m), false, true}; }
    static MeetingFetchResult notFound() { return {std::nullopt, false, false}; }
    static MeetingFetchResult networkFailure() { return {std::nullopt, true, false}; }
};

struct VoiceRoomSeat
{
    int seatIndex = 0;
    QString userId; // empty: a free seat
    std::optional<QString> nickname;
    std::optional<QString> avatar;
    QString role = QStringLiteral("speaker");
    bool isMuted = false; // by the host: the seat's user cannot lift it
    // The user's own switch is off (`self_muted`, where the service says so;
    // and the viewer's own seat). Shown like a mute, never treated as the host's.
    bool selfMuted = false;

    bool isHost() const { return role == QLatin1String("host"); }
    bool shownMuted() const { return isMuted || selfMuted; }
    bool isFree() const { return userId.isEmpty(); }
    static VoiceRoomSeat fromJson(const Json &object);
};

struct ListenerInfo
{
    QString userId;
    QString nickname;
    QString avatar;
    static ListenerInfo fromJson(const Json &object);
};

struct SpeakerRequest
{
    QString userId;
    std::optional<QString> nickname;
    std::optional<QString> avatar;
    static SpeakerRequest fromJson(const Json &object);
};

struct VoiceRoomMessage
{
    QString userId;
    QString nickname;
    QString content;
    QString type = QStringLiteral("chat");
    static VoiceRoomMessage fromJson(const Json &object);
};

struct GiftRanking
{
    QString userId;
    QString nickname;
    QString avatar;
    qint64 coins = 0;
    bool isHost = false;
    static GiftRanking fromJson(const Json &object);
};

struct VoiceRoomSnapshot
{
    // A room never has more seats than this; a larger count from the service is cut to it.
    static constexpr int kMaxSeatCount = 32;

    QString meetingName;
    QString hostId;
    int seatCount = 8; // 0 .. kMaxSeatCount
    QString liveStatus = QStringLiteral("idle");
    QList<VoiceRoomSeat> seats;
    QList<ListenerInfo> listeners;
    int listenerCount = 0;
    QList<VoiceRoomMessage> messages;
    QList<SpeakerRequest> pendingRequests;
    std::optional<QString> myRequestStatus;
    bool chatMuted = false;
    bool giftsEnabled = true;
    qint64 totalGiftCoins = 0;
    QList<GiftRanking> giftSentRankings;
    QList<GiftRanking> giftReceivedRankings;
    bool hostOnline = true;

    bool isLive() const { return liveStatus == QLatin1String("live"); }

    // camelCase keys only. None, with `error` set, when a list key holds
    // something other than an array or a list element is not an object.
    static std::optional<VoiceRoomSnapshot> fromJson(const Json &object, QString *error = nullptr);
};

// --- gift catalogue ------------------------------------------------------------

enum class DesktopGiftAnimFormat { Canvas, Pag, Vap, OldAlpha };
DesktopGiftAnimFormat parseDesktopGiftAnimFormat(const QString &text);

// A gift resource path made absolute against the meeting service's origin
// (scheme, host and port of `meeting.base`, without its "/api" path).
QString desktopGiftAbsUrl(const QString &raw);

struct DesktopCatalogGift
{
    QString id;
    QString name;
    QString coverUrl;
    qint64 price = 0;
    QString categoryId;
    bool isPremium = false;
    bool enabled = true;
    int sortOrder = 0;
    QString animationUrl;
    DesktopGiftAnimFormat animFormat = DesktopGiftAnimFormat::Vap;

    bool canPlayAsVideo() const;
    static DesktopCatalogGift fromJson(const Json &object);
};

// The catalogue made from the bare price list (gift id -> price) when the
// service has no catalogue: one gift per id, named by it, cheapest first.
QList<DesktopCatalogGift> desktopCatalogFromPrices(const QMap<QString, qint64> &prices);

struct DesktopGiftCategory
{
    QString id;
    QString name;
    bool enabled = true;
    int sortOrder = 0;
    static DesktopGiftCategory fromJson(const Json &object);
};

struct VoiceRoomGiftCatalogPayload
{
    QList<DesktopCatalogGift> gifts;
    QList<DesktopGiftCategory> categories;
};

// The catalogue last fetched in this window, for the gift effects to look
// gifts up by id. Main thread.
class DesktopGiftCatalogCache
{
public:
    static void replace(QList<DesktopCatalogGift> gifts);
    static std::optional<DesktopCatalogGift> byId(const QString &id);
    static const QList<DesktopCatalogGift> &gifts();
};

struct VoiceRoomGiftSendResult
{
    bool ok = false;
    bool insufficientCoins = false;
    std::optional<QString> message;

    static VoiceRoomGiftSendResult success() { return {true, false, std::nullopt}; }
    static VoiceRoomGiftSendResult insufficient(QString m) { return {false, true, std::move(m)}; }
    static VoiceRoomGiftSendResult failed(QString m) { return {false, false, std::move(m)}; }
};

// --- schedule texts (fixed Chinese texts of the meeting cards) -------------------

QString formatMeetingStartTime(qint64 ms, qint64 nowMs);
QString formatMeetingDurationText(qint64 minutes);
QString meetingScheduleLabel(const MeetingSummary &meeting, qint64 nowMs);
QString meetingScheduleLabel(const MeetingSummary &meeting);
// The schedule as a room's header shows it: a room that is live has begun,
// even when its host went live before the scheduled start.
QString roomScheduleLabel(const MeetingSummary &meeting, bool roomLive, qint64 nowMs);
QString roomScheduleLabel(const MeetingSummary &meeting, bool roomLive);
