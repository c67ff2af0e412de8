/*
 * Turns the service's JSON replies into plain records and those records into display texts. Each
 * record's reader goes through the small helpers at the top, which put a default in place of a
 * scalar that is missing, so a reply with gaps still gives a usable record; the snapshot's lists
 * are the strict part. Gifts read from a catalogue can be kept in one list shared by the cache's
 * methods. The schedule texts all start from the status computed from a meeting's start, its
 * duration and a given time.
 */
#include "app/live/meeting/meeting_records.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/meeting/meeting_endpoints.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

using qv::json::find;

QString meetingRecordsTextOf(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback = {})
{
    const Json *v = find(object, keys);
    return v ? qv::json::toText(*v, fallback) : fallback;
}

std::optional<QString> optTextOf(const Json &object, std::string_view key)
{
    const Json *v = find(object, {key});
    return v ? qv::json::toOptText(*v) : std::nullopt;
}

qint64 meetingRecordsIntOf(const Json &object, std::initializer_list<std::string_view> keys, qint64 fallback = 0)
{
    const Json *v = find(object, keys);
    return v ? meetingAsInt(*v, fallback) : fallback;
}

// These tests are strict about the JSON type: the text "true" is neither true nor false here, and
// a null pointer, meaning no value was found, fails all three.
bool isTrue(const Json *v) { return v && v->is_boolean() && v->get<bool>(); }
bool isFalse(const Json *v) { return v && v->is_boolean() && !v->get<bool>(); }
bool isNumber(const Json *v, int n) { return v && v->is_number() && v->get<double>() == n; }

// true or 1
bool trueOrOne(const Json &object, std::string_view key)
{
    const Json *v = find(object, {key});
    return isTrue(v) || isNumber(v, 1);
}

// false or 0
bool falseOrZero(const Json &object, std::string_view key)
{
    const Json *v = find(object, {key});
    return isFalse(v) || isNumber(v, 0);
}

// The catalogue's flag rule: a bool as it is; another value is true unless it
// is the number 0 or the text "0".
bool catalogFlag(const Json &object, std::initializer_list<std::string_view> keys, bool fallback)
{
    const Json *v = find(object, keys);
    if (!v)
        return fallback;
    if (v->is_boolean())
        return v->get<bool>();
    if (isNumber(v, 0))
        return false;
    if (v->is_string() && v->get_ref<const std::string &>() == "0")
        return false;
    return true;
}

// A missing key counts as an empty list and succeeds. A bad element stops the reading with the
// earlier ones already in `out`, so after false the caller must drop `out`, as the snapshot reader
// does.
template <typename T>
bool readList(const Json &object, const char *key, QList<T> &out, QString *error)
{
    const Json *v = find(object, {key});
    if (!v)
        return true;
    if (!v->is_array()) {
        if (error)
            *error = QStringLiteral("snapshot: %1 is not a list").arg(QLatin1String(key));
        return false;
    }
    for (const Json &element : *v) {
        if (!element.is_object()) {
            if (error)
                *error = QStringLiteral("snapshot: an element of %1 is not an object").arg(QLatin1String(key));
            return false;
        }
        out.append(T::fromJson(element));
    }
    return true;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The one list behind the cache's methods, built on first use. There is no lock, which is why the
// cache belongs to the main thread.
QList<DesktopCatalogGift> &cachedGifts()
{
    static QList<DesktopCatalogGift> gifts;
    return gifts;
}

} // namespace

qint64 meetingAsInt(const Json &value, qint64 fallback)
{
    if (value.is_null())
        return fallback;
    return qv::json::toOptInt(value).value_or(fallback);
}

MeetingSummary MeetingSummary::fromJson(const Json &o)
{
    MeetingSummary m;
    m.id = meetingRecordsTextOf(o, {"meetingId", "meeting_id", "id"});
    m.title = meetingRecordsTextOf(o, {"title", "name"});
    m.type = meetingRecordsTextOf(o, {"type", "meetingType", "meeting_type"});
    m.hostId = meetingRecordsTextOf(o, {"hostId", "host_id"});
    m.hostName = meetingRecordsTextOf(o, {"host_name", "hostName"});
    m.hostAvatar = meetingRecordsTextOf(o, {"host_avatar", "hostAvatar"});
    // Public unless the service clearly says otherwise: a reply with neither key leaves the
    // meeting public. The password flag below goes the other way and needs a clear yes.
    m.showToPublic = !(isFalse(find(o, {"showToPublic"})) || falseOrZero(o, "show_to_public"));
    m.startTime = meetingRecordsIntOf(o, {"start_time", "startTime"}, 0);
    m.duration = meetingRecordsIntOf(o, {"duration"}, 60);
    m.requirePassword = trueOrOne(o, "require_password") || isTrue(find(o, {"requirePassword"}));
    m.password = meetingRecordsTextOf(o, {"password"});
    return m;
}

// The end is inclusive: a start of 1000000 with a duration of 1 minute ends at 1060000, is still
// Ongoing at that millisecond and is Ended one later.
MeetingSummary::Status MeetingSummary::computedStatus(qint64 nowMs) const
{
    // An open-ended meeting never becomes Ended. The return also guarantees a positive startTime
    // below, so the subtraction from the largest qint64 cannot overflow.
    if (startTime <= 0)
        return Ongoing;
    if (nowMs < startTime)
        return Upcoming;
    // The end, saturated: the service's duration can be any integer, and start
    // plus minutes times 60000 must not overflow.
    constexpr qint64 kMsPerMinute = 60000;
    // A negative duration counts as zero, which leaves the meeting Ongoing for its start
    // millisecond alone.
    const qint64 minutes = std::max<qint64>(0, duration);
    // The room left after the start is divided instead of the minutes being multiplied, so the
    // test itself cannot overflow; past it, the product and sum below fit in a qint64.
    if (minutes >= (std::numeric_limits<qint64>::max() - startTime) / kMsPerMinute)
        return Ongoing; // ends beyond any clock
    if (nowMs <= startTime + minutes * kMsPerMinute)
        return Ongoing;
    return Ended;
}

MeetingSummary::Status MeetingSummary::computedStatus() const
{
    return computedStatus(QDateTime::currentMSecsSinceEpoch());
}

// Without a "user_id" the userId stays empty, which isFree() takes as a free seat. The host's mute
// and the user's own are read into separate fields because only shownMuted() joins them.
VoiceRoomSeat VoiceRoomSeat::fromJson(const Json &o)
{
    VoiceRoomSeat s;
    s.seatIndex = int(meetingRecordsIntOf(o, {"seat_index"}, 0));
    s.userId = meetingRecordsTextOf(o, {"user_id"});
    s.nickname = optTextOf(o, "nickname");
    s.avatar = optTextOf(o, "avatar");
    s.role = meetingRecordsTextOf(o, {"role"}, QStringLiteral("speaker"));
    s.isMuted = trueOrOne(o, "is_muted");
    s.selfMuted = trueOrOne(o, "self_muted");
    return s;
}

ListenerInfo ListenerInfo::fromJson(const Json &o)
{
    return {meetingRecordsTextOf(o, {"user_id"}), meetingRecordsTextOf(o, {"nickname"}), meetingRecordsTextOf(o, {"avatar"})};
}

SpeakerRequest SpeakerRequest::fromJson(const Json &o)
{
    return {meetingRecordsTextOf(o, {"user_id"}), optTextOf(o, "nickname"), optTextOf(o, "avatar")};
}

VoiceRoomMessage VoiceRoomMessage::fromJson(const Json &o)
{
    return {meetingRecordsTextOf(o, {"user_id"}), meetingRecordsTextOf(o, {"nickname"}), meetingRecordsTextOf(o, {"content"}),
            meetingRecordsTextOf(o, {"type"}, QStringLiteral("chat"))};
}

GiftRanking GiftRanking::fromJson(const Json &o)
{
    return {meetingRecordsTextOf(o, {"userId"}), meetingRecordsTextOf(o, {"nickname"}), meetingRecordsTextOf(o, {"avatar"}), meetingRecordsIntOf(o, {"coins"}, 0),
            trueOrOne(o, "isHost")};
}

// All or nothing: one refused list discards the whole snapshot, so a caller never gets a room with
// half its seats or messages. `error` may be null.
std::optional<VoiceRoomSnapshot> VoiceRoomSnapshot::fromJson(const Json &o, QString *error)
{
    if (!o.is_object()) {
        if (error)
            *error = QStringLiteral("snapshot: not an object");
        return std::nullopt;
    }
    VoiceRoomSnapshot s;
    s.meetingName = meetingRecordsTextOf(o, {"meetingName"});
    s.hostId = meetingRecordsTextOf(o, {"hostId"});
    // Clamped as a 64-bit value before it is narrowed: 4294967304 becomes 32, whereas a plain cast
    // to int would wrap it to 8. A negative count becomes 0.
    s.seatCount = int(std::clamp<qint64>(meetingRecordsIntOf(o, {"seatCount"}, 8), 0, VoiceRoomSnapshot::kMaxSeatCount));
    s.liveStatus = meetingRecordsTextOf(o, {"liveStatus"}, QStringLiteral("idle"));
    // The first failure ends the chain, so `error` names the first bad list in this order.
    if (!readList(o, "seats", s.seats, error) || !readList(o, "listeners", s.listeners, error)
        || !readList(o, "messages", s.messages, error) || !readList(o, "pendingRequests", s.pendingRequests, error)
        || !readList(o, "giftSentRankings", s.giftSentRankings, error)
        || !readList(o, "giftReceivedRankings", s.giftReceivedRankings, error))
        return std::nullopt;
    // A non-empty list outweighs the service's number: three listeners with a "listenerCount" of
    // 50 give 3. The number counts when the list is empty or absent, so this must come after the
    // lists are read.
    s.listenerCount = s.listeners.isEmpty()
                          ? int(std::clamp<qint64>(meetingRecordsIntOf(o, {"listenerCount"}, 0), 0,
                                                   std::numeric_limits<int>::max()))
                          : int(s.listeners.size());
    s.myRequestStatus = optTextOf(o, "myRequestStatus");
    s.chatMuted = trueOrOne(o, "chatMuted");
    // Gifts and the host's presence default to on, so a reply without these keys does not switch
    // gifts off or show the host as away.
    s.giftsEnabled = !falseOrZero(o, "giftsEnabled");
    s.totalGiftCoins = meetingRecordsIntOf(o, {"totalGiftCoins"}, 0);
    s.hostOnline = !isFalse(find(o, {"hostOnline"}));
    return s;
}

// Case and outer spaces do not matter. Unknown or empty text falls through to Vap, the same
// default as the record's field.
DesktopGiftAnimFormat parseDesktopGiftAnimFormat(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("PAG"))
        return DesktopGiftAnimFormat::Pag;
    if (t == QLatin1String("OLD_ALPHA_VIDEO") || t == QLatin1String("ALPHA_VIDEO"))
        return DesktopGiftAnimFormat::OldAlpha;
    if (t == QLatin1String("CANVAS"))
        return DesktopGiftAnimFormat::Canvas;
    return DesktopGiftAnimFormat::Vap;
}

// Empty stays empty instead of becoming the bare origin, because canPlayAsVideo() reads an empty
// address as no animation. A relative "gifts/a.png" gains the missing slash and becomes the origin
// plus "/gifts/a.png".
QString desktopGiftAbsUrl(const QString &raw)
{
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")))
        return t;
    return MeetingEndpoints::origin() + (t.startsWith(QLatin1Char('/')) ? t : QLatin1Char('/') + t);
}

bool DesktopCatalogGift::canPlayAsVideo() const
{
    if (animationUrl.isEmpty() || animFormat == DesktopGiftAnimFormat::Canvas)
        return false;
    if (animFormat != DesktopGiftAnimFormat::Pag)
        return true;
    // A gift marked Pag may still point at a video file, so its address decides. The extension is
    // looked for anywhere in it, so "a.mp4?v=2" matches too.
    const QString url = animationUrl.toLower();
    for (const char *ext : {".mp4", ".webm", ".mov", ".m4v"}) {
        if (url.contains(QLatin1String(ext)))
            return true;
    }
    return false;
}

DesktopCatalogGift DesktopCatalogGift::fromJson(const Json &o)
{
    DesktopCatalogGift g;
    // Trimmed because byId() compares ids exactly; a stray space would make the gift impossible to
    // find.
    g.id = meetingRecordsTextOf(o, {"id"}).trimmed();
    g.name = meetingRecordsTextOf(o, {"name"}).trimmed();
    g.coverUrl = desktopGiftAbsUrl(meetingRecordsTextOf(o, {"coverUrl", "cover_url"}));
    g.price = meetingRecordsIntOf(o, {"price"}, 0);
    g.categoryId = meetingRecordsTextOf(o, {"categoryId", "category_id"}).trimmed();
    g.isPremium = catalogFlag(o, {"isPremium", "is_premium"}, false);
    g.enabled = catalogFlag(o, {"enabled"}, true);
    g.sortOrder = int(meetingRecordsIntOf(o, {"sortOrder", "sort_order"}, 0));
    g.animationUrl = desktopGiftAbsUrl(meetingRecordsTextOf(o, {"url", "resourceUrl", "resource_url", "animationUrl", "animation_url"}));
    g.animFormat = parseDesktopGiftAnimFormat(meetingRecordsTextOf(o, {"format", "animationFormat", "animation_format"}));
    return g;
}

DesktopGiftCategory DesktopGiftCategory::fromJson(const Json &o)
{
    DesktopGiftCategory c;
    c.id = meetingRecordsTextOf(o, {"id"}).trimmed();
    c.name = meetingRecordsTextOf(o, {"name"}).trimmed();
    c.enabled = catalogFlag(o, {"enabled"}, true);
    c.sortOrder = int(meetingRecordsIntOf(o, {"sortOrder", "sort_order"}, 0));
    return c;
}

// Swaps the whole list, with no merging. gifts() returns a reference to this same list, so its
// holder sees the new contents, and a loop running over it must not call this.
void DesktopGiftCatalogCache::replace(QList<DesktopCatalogGift> gifts)
{
    cachedGifts() = std::move(gifts);
}

// Returns a copy, which stays valid after a later replace(). With duplicate ids the first in the
// list wins.
std::optional<DesktopCatalogGift> DesktopGiftCatalogCache::byId(const QString &id)
{
    for (const DesktopCatalogGift &g : cachedGifts()) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

const QList<DesktopCatalogGift> &DesktopGiftCatalogCache::gifts()
{
    return cachedGifts();
}

QString formatMeetingStartTime(qint64 ms, qint64 nowMs)
{
    if (ms <= 0)
        return {};
    // Both times are local, so "today" changes at local midnight. Another day is shown as
    // month/day without a year, such as "3/7 09:05".
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    const QString hm = twoDigits(at.time().hour()) + QLatin1Char(':') + twoDigits(at.time().minute());
    if (at.date() == now.date())
        return AppStrings::f(QStringLiteral("meeting.startToday"), {{QStringLiteral("time"), hm}});
    return QStringLiteral("%1/%2 %3").arg(at.date().month()).arg(at.date().day()).arg(hm);
}

// 45 gives the minutes text, 120 the hours text with 2, and 90 the combined text with 1 and 30.
QString formatMeetingDurationText(qint64 minutes)
{
    if (minutes < 60)
        return AppStrings::f(QStringLiteral("live.minutes"), {{QStringLiteral("n"), QString::number(minutes)}});
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (m == 0)
        return AppStrings::f(QStringLiteral("live.hours"), {{QStringLiteral("n"), QString::number(h)}});
    return AppStrings::f(QStringLiteral("live.hoursMinutes"),
                         {{QStringLiteral("h"), QString::number(h)}, {QStringLiteral("m"), QString::number(m)}});
}

// Ended and Upcoming return from the switch; Ongoing leaves it, and the rest words the time
// elapsed since the start.
QString meetingScheduleLabel(const MeetingSummary &meeting, qint64 nowMs)
{
    switch (meeting.computedStatus(nowMs)) {
    case MeetingSummary::Ended:
        return AppStrings::s(QStringLiteral("live.ended"));
    case MeetingSummary::Upcoming: {
        const QString start = formatMeetingStartTime(meeting.startTime, nowMs);
        if (start.isEmpty())
            return AppStrings::s(QStringLiteral("live.notStarted"));
        return AppStrings::f(QStringLiteral("meeting.upcomingAt"),
                             {{QStringLiteral("start"), start},
                              {QStringLiteral("duration"), formatMeetingDurationText(meeting.duration)}});
    }
    case MeetingSummary::Ongoing:
        break;
    }
    // An open-ended meeting has no start to count from; without this return the elapsed time would
    // be measured from the epoch.
    if (meeting.startTime <= 0)
        return AppStrings::s(QStringLiteral("meeting.ongoing"));
    const qint64 diff = nowMs - meeting.startTime;
    const qint64 s = diff >= 0 ? diff / 1000 : -((-diff + 999) / 1000);
    if (s < 60)
        return AppStrings::s(QStringLiteral("meeting.ongoingJustStarted"));
    if (s < 3600)
        return AppStrings::f(QStringLiteral("meeting.ongoingMinutes"),
                             {{QStringLiteral("n"), QString::number(s / 60)}});
    // 5400 seconds give 1 hour and 30 minutes. 7230 give 2 hours and 0 minutes, so the hours-only
    // text is used and the spare 30 seconds are dropped.
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    if (m > 0)
        return AppStrings::f(QStringLiteral("meeting.ongoingHoursMinutes"),
                             {{QStringLiteral("h"), QString::number(h)}, {QStringLiteral("m"), QString::number(m)}});
    return AppStrings::f(QStringLiteral("meeting.ongoingHours"), {{QStringLiteral("h"), QString::number(h)}});
}

// The clock is read once and handed on, so the status and the elapsed time belong to the same
// instant.
QString meetingScheduleLabel(const MeetingSummary &meeting)
{
    return meetingScheduleLabel(meeting, QDateTime::currentMSecsSinceEpoch());
}

// Being live overrides Upcoming alone. The text is the plain ongoing one, since before the
// scheduled start there is no elapsed time to show. A live room past its scheduled end still reads
// as ended.
QString roomScheduleLabel(const MeetingSummary &meeting, bool roomLive, qint64 nowMs)
{
    if (roomLive && meeting.computedStatus(nowMs) == MeetingSummary::Upcoming)
        return AppStrings::s(QStringLiteral("meeting.ongoing"));
    return meetingScheduleLabel(meeting, nowMs);
}

QString roomScheduleLabel(const MeetingSummary &meeting, bool roomLive)
{
    return roomScheduleLabel(meeting, roomLive, QDateTime::currentMSecsSinceEpoch());
}

// The gifts keep the record's defaults: enabled, without cover or animation, so canPlayAsVideo()
// is false for them.
QList<DesktopCatalogGift> desktopCatalogFromPrices(const QMap<QString, qint64> &prices)
{
    QList<DesktopCatalogGift> gifts;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        DesktopCatalogGift g;
        g.id = it.key();
        g.name = it.key();
        g.price = it.value();
        gifts.append(g);
    }
    // QMap yields ids in key order and the stable sort keeps that order among equal prices: b=5,
    // a=5, c=1 come out as c, a, b.
    std::stable_sort(gifts.begin(), gifts.end(),
                     [](const DesktopCatalogGift &a, const DesktopCatalogGift &b) { return a.price < b.price; });
    return gifts;
}
