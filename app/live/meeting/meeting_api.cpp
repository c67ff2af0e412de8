/*
 * Talks JSON over HTTP to the meeting service: meetings, voice room seats, listeners, messages,
 * gifts, media tokens and stream egress. A request copies a Transport out of the MeetingApi before
 * it first suspends, so a waiting coroutine does not need the object any more. Most requests go
 * through call(), which sends with exchange() and folds transport errors, bad statuses and
 * malformed replies into none; succeeded() and dataOf() then read the reply's "success" and "data"
 * members. Sending a gift uses exchange() directly, because it has to tell statuses apart.
 */
#include "app/live/meeting/meeting_api.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/net/http_reply.h"
#include "app/live/meeting/meeting_endpoints.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {

using qv::http::Exchange;

// What one request needs, held by value in the coroutine that sends it.
struct Transport
{
    // Shared with the MeetingApi, so the manager outlives a request that is still running when the
    // MeetingApi is destroyed.
    std::shared_ptr<QNetworkAccessManager> nam;
    QString base;
    // Milliseconds; zero or less sets no timeout on the request.
    int timeoutMs = 0;
};

void logLine(const QString &text)
{
    qv::log::debugLine(qv::log::live(), u"", text);
}

// One path segment, percent-encoded (an id can never add a segment or a query).
QString seg(const QString &value)
{
    // For example, "a/b?c" becomes "a%2Fb%3Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray bodyOf(const Json &object)
{
    return QByteArray::fromStdString(qv::json::dump(object));
}

// Sends one request and waits for its outcome, whatever the status. The parameters are taken by
// value because the coroutine may outlive the caller's arguments. For GET the body is ignored.
QCoro::Task<Exchange> exchange(Transport t, QByteArray method, QString path, QByteArray body)
{
    // Strict parsing does not repair a malformed URL, so `path` must arrive already encoded;
    // callers pass the variable parts through seg().
    QNetworkRequest request{QUrl(t.base + path, QUrl::StrictMode)};
    request.setRawHeader("Accept", "application/json");
    if (method != "GET")
        request.setRawHeader("Content-Type", "application/json");
    // Independent requests: no cookies kept or sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Qt aborts the transfer when no bytes move for this long; it is not a limit on the total
    // duration.
    if (t.timeoutMs > 0)
        request.setTransferTimeout(t.timeoutMs);
    // The custom request serves POST, PUT and DELETE alike, and lets DELETE carry a body. The
    // owning pointer stays in the coroutine frame, so the reply lives through the wait below,
    // which only gets a raw pointer.
    qv::http::ReplyPtr reply(method == "GET" ? t.nam->get(request) : t.nam->sendCustomRequest(request, method, body));
    co_return co_await qv::http::exchange(reply.get());
}

// The reply as a JSON object, or none (no reply, non-2xx, not an object).
// DELETE maps an empty 2xx body to {"success": true}.
QCoro::Task<std::optional<Json>> call(Transport t, QByteArray method, QString path, QByteArray body)
{
    const Exchange ex = co_await exchange(t, method, path, body);
    // Zero means that no HTTP status arrived at all; ex.error then says why.
    if (ex.status == 0) {
        logLine(QStringLiteral("MeetingApi %1 %2: %3").arg(QString::fromLatin1(method), path, ex.error));
        co_return std::nullopt;
    }
    // The body of an error reply is dropped here, so a caller that needs the status or the
    // service's message cannot use call(). Only a failed POST is logged.
    if (!ex.is2xx()) {
        if (method == "POST")
            logLine(QStringLiteral("MeetingApi POST %1 status=%2").arg(path).arg(ex.status));
        co_return std::nullopt;
    }
    // Has to come before the parsing, since an empty body is not valid JSON and would turn a
    // completed deletion into none. A DELETE reply with content is parsed like the others.
    if (method == "DELETE" && ex.body.trimmed().isEmpty())
        co_return Json{{"success", true}};
    std::optional<Json> json = qv::json::parse(ex.body);
    if (!json || !json->is_object())
        co_return std::nullopt;
    co_return json;
}

// Strict on the type: "success" must be the JSON boolean true. A missing member, the number 1 or
// the string "true" counts as failure.
bool succeeded(const std::optional<Json> &reply)
{
    if (!reply)
        return false;
    const auto it = reply->find("success");
    return it != reply->end() && it->is_boolean() && it->get<bool>();
}

// The reply's "data" after a success, or none.
const Json *dataOf(const std::optional<Json> &reply)
{
    if (!succeeded(reply))
        return nullptr;
    const auto it = reply->find("data");
    // The pointer leads into `reply`, so callers keep the reply in a local for as long as they
    // read the data. A null "data" is treated like a missing one.
    return it == reply->end() || it->is_null() ? nullptr : &*it;
}

// Converts one level of an object. Nested objects and arrays are stored as their JSON text, and
// null members are left out, so looking one up gives an empty value just as for an absent key.
QVariantMap toVariantMap(const Json &object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Json &v = it.value();
        const QString key = QString::fromStdString(it.key());
        // Integers are tested before numbers in general, because is_number() accepts them too and
        // would store them as double.
        if (v.is_string())
            map.insert(key, QString::fromStdString(v.get<std::string>()));
        else if (v.is_boolean())
            map.insert(key, v.get<bool>());
        else if (v.is_number_integer())
            map.insert(key, qv::json::toInt(v));
        else if (v.is_number())
            map.insert(key, v.get<double>());
        else if (!v.is_null())
            map.insert(key, qv::json::dumpText(v));
    }
    return map;
}

} // namespace

// Empty when the service sent no token.
QString MeetingRtcToken::token() const
{
    return data.value(QStringLiteral("token")).toString();
}

// Prefers "wsUrl" and falls back to "url"; empty when neither was sent.
QString MeetingRtcToken::url() const
{
    const QString ws = data.value(QStringLiteral("wsUrl")).toString();
    return ws.isEmpty() ? data.value(QStringLiteral("url")).toString() : ws;
}

// Request paths begin with a slash and are appended to the base as it is, so a base without a
// trailing slash gives exactly one between them.
MeetingApi::MeetingApi(QString baseUrl)
    : m_base(baseUrl.isEmpty() ? MeetingEndpoints::apiBaseUrl() : std::move(baseUrl))
    , m_nam(std::make_shared<QNetworkAccessManager>())
{
}

// Requests still waiting hold their own reference to the network manager, which goes away with the
// last of them.
MeetingApi::~MeetingApi() = default;

// Copies the members as they are at this moment, so a later change of timeoutMs affects later
// requests only. Expand it in a member function before the first co_await, while `this` is known
// to exist.
#define QV_TRANSPORT Transport{m_nam, m_base, timeoutMs}

// A failed request, an unsuccessful reply and data that is not an array all give an empty list,
// not a failure. The failure result is used only for a malformed entry.
QCoro::Task<ApiResult<QList<MeetingSummary>>> MeetingApi::listMeetings(QString userId)
{
    const Transport t = QV_TRANSPORT;
    const QByteArray method("GET");
    const QString path = QStringLiteral("/meetings?user_id=") + seg(userId);
    const QByteArray payload = QByteArray();
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    QList<MeetingSummary> out;
    if (!data || !data->is_array())
        co_return out;
    for (const Json &item : *data) {
        // One malformed entry discards the whole list, including the entries already read.
        if (!item.is_object())
            co_return ApiResult<QList<MeetingSummary>>::failure(QStringLiteral("meeting list: an entry is not an object"));
        out.append(MeetingSummary::fromJson(item));
    }
    co_return out;
}

// Creates a meeting without a password and builds its summary from the reply, filling members the
// service left out with the values that were requested. None when the request failed or the reply
// carries no data object.
QCoro::Task<std::optional<MeetingSummary>> MeetingApi::createMeeting(CreateMeetingRequest r)
{
    using qv::json::utf8;
    Json body{{"name", utf8(r.name)},
              {"description", utf8(r.description)},
              {"host_id", utf8(r.hostId)},
              {"host_name", utf8(r.hostName)},
              {"host_avatar", utf8(r.hostAvatar)},
              {"start_time", r.startTime},
              {"duration", r.duration},
              {"require_password", false},
              {"password", ""},
              {"show_to_public", r.showToPublic},
              {"meeting_type", utf8(r.meetingType)}};
    // Left out when empty, so the service sees no engine choice instead of an empty one.
    if (!r.rtcEngine.isEmpty())
        body["rtc_engine"] = utf8(r.rtcEngine);
    // Invitees are sent only for a meeting that is not public; for a public one the list in the
    // request is ignored.
    if (!r.showToPublic && !r.invitees.isEmpty()) {
        Json list = Json::array();
        for (const MeetingInvitee &i : r.invitees)
            list.push_back(Json{{"user_id", utf8(i.userId)}, {"nickname", utf8(i.nickname)}, {"avatar", utf8(i.avatar)}});
        body["invitees"] = std::move(list);
    }
    const Transport t = QV_TRANSPORT;
    const QByteArray method("POST");
    const QString path = QStringLiteral("/meetings");
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return std::nullopt;
    const Json &d = *data;
    MeetingSummary m;
    // "meeting_id" wins over "id". Unlike the members below, the id has no requested value to fall
    // back on.
    m.id = qv::json::text(d, {"meeting_id"}, qv::json::text(d, {"id"}));
    m.title = qv::json::text(d, {"name"}, r.name);
    m.type = qv::json::text(d, {"meeting_type"}, r.meetingType);
    m.hostId = qv::json::text(d, {"host_id"}, r.hostId);
    m.hostName = qv::json::text(d, {"host_name"}, r.hostName);
    m.hostAvatar = qv::json::text(d, {"host_avatar"}, r.hostAvatar);
    // Only the boolean false and the number 0 mean hidden. With another value, such as 1 or the
    // string "false", the meeting counts as public; without the member, the requested setting
    // holds.
    const Json *pub = qv::json::find(d, {"show_to_public"});
    if (!pub)
        m.showToPublic = r.showToPublic;
    else
        m.showToPublic = !((pub->is_boolean() && !pub->get<bool>()) || (pub->is_number() && pub->get<double>() == 0));
    const Json *start = qv::json::find(d, {"start_time"});
    // The requested time is used both when the member is missing and as the fallback given to
    // meetingAsInt(); the duration below works the same way.
    m.startTime = start ? meetingAsInt(*start, r.startTime) : r.startTime;
    const Json *duration = qv::json::find(d, {"duration"});
    m.duration = duration ? meetingAsInt(*duration, r.duration) : r.duration;
    // Matches the request above, which asked for no password; the reply is not consulted.
    m.requirePassword = false;
    m.password.clear();
    co_return m;
}

// Tells three outcomes apart: no usable reply, a reply without a meeting, and a meeting.
QCoro::Task<MeetingFetchResult> MeetingApi::fetchMeetingDetail(QString meetingId)
{
    const Transport t = QV_TRANSPORT;
    const QByteArray method("GET");
    const QString path = QStringLiteral("/meetings/") + seg(meetingId);
    const QByteArray payload = QByteArray();
    const auto reply = co_await call(t, method, path, payload);
    // call() also answers none for a status outside 2xx, so a 404 is reported as a network failure
    // here. "Not found" needs a 2xx reply whose success is not true or whose data is not an
    // object.
    if (!reply)
        co_return MeetingFetchResult::networkFailure();
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return MeetingFetchResult::notFound();
    co_return MeetingFetchResult::foundMeeting(MeetingSummary::fromJson(*data));
}

// The host's id travels in the query, and the body is an empty JSON object.
QCoro::Task<bool> MeetingApi::deleteMeeting(QString meetingId, QString hostId)
{
    const Transport t = QV_TRANSPORT;
    const QByteArray method("DELETE");
    const QString path = QStringLiteral("/meetings/") + seg(meetingId) + QStringLiteral("?host_id=") + seg(hostId);
    const QByteArray payload = bodyOf(Json::object());
    const auto reply = co_await call(t, method, path, payload);
    // An empty 2xx reply also ends as true, through the object that call() puts in its place.
    co_return succeeded(reply);
}

// Asks for the token of a call between `userId` and `peerId`. `video` only selects the "media"
// value, "video" or "audio".
QCoro::Task<std::optional<MeetingRtcToken>> MeetingApi::getCallToken(QString userId, QString peerId, QString nickname,
                                                                     bool video)
{
    using qv::json::utf8;
    const Json body{{"user_id", utf8(userId)},
                    {"peer_id", utf8(peerId)},
                    {"nickname", utf8(nickname)},
                    {"media", video ? "video" : "audio"}};
    const Transport t = QV_TRANSPORT;
    const QByteArray method("POST");
    const QString path = QStringLiteral("/call/token");
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return std::nullopt;
    // The values are copied out, so the token does not depend on the reply, which ends with this
    // coroutine.
    co_return MeetingRtcToken{toVariantMap(*data)};
}

// Three outcomes: a snapshot, a success holding none when the request failed or brought no data,
// and a failure with the parser's message when data came but could not be read.
QCoro::Task<ApiResult<std::optional<VoiceRoomSnapshot>>> MeetingApi::getVoiceRoomSnapshot(QString meetingId,
                                                                                          QString userId)
{
    using Result = ApiResult<std::optional<VoiceRoomSnapshot>>;
    const Transport t = QV_TRANSPORT;
    const QByteArray method("GET");
    const QString path = QStringLiteral("/voice-rooms/") + seg(meetingId)
                                         + QStringLiteral("/snapshot?user_id=") + seg(userId);
    const QByteArray payload = QByteArray();
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data)
        co_return Result(std::optional<VoiceRoomSnapshot>{});
    QString error;
    std::optional<VoiceRoomSnapshot> snapshot = VoiceRoomSnapshot::fromJson(*data, &error);
    if (!snapshot)
        co_return Result::failure(error);
    co_return Result(std::move(snapshot));
}

// The returned flag says whether the service accepted the message; the reply's data is not read.
QCoro::Task<bool> MeetingApi::sendVoiceRoomMessage(QString meetingId, QString userId, QString nickname, QString avatar,
                                                   QString content)
{
    using qv::json::utf8;
    const Json body{{"user_id", utf8(userId)},
                    {"nickname", utf8(nickname)},
                    {"avatar", utf8(avatar)},
                    {"content", utf8(content)}};
    const Transport t = QV_TRANSPORT;
    const QByteArray method("POST");
    const QString path = QStringLiteral("/voice-rooms/") + seg(meetingId) + QStringLiteral("/messages");
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    co_return succeeded(reply);
}

namespace {

// Shared by the audio and video token requests, which differ only in their path. The transport
// comes as a parameter because this is not a member function.
QCoro::Task<std::optional<MeetingRtcToken>> roomToken(Transport t, QString path, QString userId, QString nickname,
                                                      QString role)
{
    using qv::json::utf8;
    const Json body{{"user_id", utf8(userId)}, {"nickname", utf8(nickname)}, {"role", utf8(role)}};
    const QByteArray method("POST");
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return std::nullopt;
    co_return MeetingRtcToken{toVariantMap(*data)};
}

// Sends a POST whose answer matters only as success or failure.
QCoro::Task<bool> post(Transport t, QString path, Json body)
{
    const QByteArray method("POST");
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    co_return succeeded(reply);
}

// As post(), with the method chosen by the caller; used for PUT and DELETE requests that carry a
// body.
QCoro::Task<bool> sendOk(Transport t, QByteArray method, QString path, Json body)
{
    const QByteArray payload = bodyOf(body);
    const auto reply = co_await call(t, method, path, payload);
    co_return succeeded(reply);
}

// Only the meeting id is encoded. `rest` is appended as it stands, so it must be a ready path that
// starts with a slash.
QString room(const QString &meetingId, const char *rest)
{
    return QStringLiteral("/voice-rooms/") + seg(meetingId) + QLatin1String(rest);
}

// For example, meeting "m1", user "u2" and "/mute" give "/voice-rooms/m1/seat/u2/mute". An empty
// `rest` addresses the seat itself.
QString seat(const QString &meetingId, const QString &uid, const char *rest)
{
    return QStringLiteral("/voice-rooms/") + seg(meetingId) + QStringLiteral("/seat/") + seg(uid) + QLatin1String(rest);
}

} // namespace

// Not a coroutine itself: it builds the transport and path at once and returns the task of
// roomToken(), which owns copies of them. The short methods below that return post() or sendOk()
// work the same way.
QCoro::Task<std::optional<MeetingRtcToken>> MeetingApi::getVoiceRoomLiveKitToken(QString meetingId, QString userId,
                                                                                 QString nickname, QString role)
{
    return roomToken(QV_TRANSPORT, room(meetingId, "/audio-live/token"), userId, nickname, role);
}

QCoro::Task<std::optional<MeetingRtcToken>> MeetingApi::getVideoLiveRtcToken(QString meetingId, QString userId,
                                                                             QString nickname, QString role)
{
    return roomToken(QV_TRANSPORT, room(meetingId, "/video-live/token"), userId, nickname, role);
}

// The four egress methods differ only in the audio or video part of the path and in start or stop;
// the host's id goes in the body.
QCoro::Task<bool> MeetingApi::startAudioLiveEgress(QString meetingId, QString hostId)
{
    return post(QV_TRANSPORT, room(meetingId, "/audio-live/egress/start"), Json{{"host_id", qv::json::utf8(hostId)}});
}

QCoro::Task<bool> MeetingApi::stopAudioLiveEgress(QString meetingId, QString hostId)
{
    return post(QV_TRANSPORT, room(meetingId, "/audio-live/egress/stop"), Json{{"host_id", qv::json::utf8(hostId)}});
}

QCoro::Task<bool> MeetingApi::startVideoLiveEgress(QString meetingId, QString hostId)
{
    return post(QV_TRANSPORT, room(meetingId, "/video-live/egress/start"), Json{{"host_id", qv::json::utf8(hostId)}});
}

QCoro::Task<bool> MeetingApi::stopVideoLiveEgress(QString meetingId, QString hostId)
{
    return post(QV_TRANSPORT, room(meetingId, "/video-live/egress/stop"), Json{{"host_id", qv::json::utf8(hostId)}});
}

QCoro::Task<bool> MeetingApi::requestSeat(QString meetingId, QString userId, QString nickname, QString avatar)
{
    using qv::json::utf8;
    return post(QV_TRANSPORT, room(meetingId, "/seat/request"),
                Json{{"user_id", utf8(userId)}, {"nickname", utf8(nickname)}, {"avatar", utf8(avatar)}});
}

// Uses the path of requestSeat() with DELETE; the body names the user whose request is withdrawn.
QCoro::Task<bool> MeetingApi::cancelSeatRequest(QString meetingId, QString userId)
{
    return sendOk(QV_TRANSPORT, QByteArray("DELETE"), room(meetingId, "/seat/request"), Json{{"user_id", qv::json::utf8(userId)}});
}

// `hostId` is the one who decides and `userId` the one who asked. Both are strings, so swapping
// them would still compile.
QCoro::Task<bool> MeetingApi::approveSeatRequest(QString meetingId, QString hostId, QString userId)
{
    using qv::json::utf8;
    return post(QV_TRANSPORT, room(meetingId, "/seat/approve"), Json{{"host_id", utf8(hostId)}, {"user_id", utf8(userId)}});
}

QCoro::Task<bool> MeetingApi::rejectSeatRequest(QString meetingId, QString hostId, QString userId)
{
    using qv::json::utf8;
    return post(QV_TRANSPORT, room(meetingId, "/seat/reject"), Json{{"host_id", utf8(hostId)}, {"user_id", utf8(userId)}});
}

QCoro::Task<bool> MeetingApi::inviteToSeat(QString meetingId, QString hostId, QString userId, QString nickname,
                                           QString avatar)
{
    using qv::json::utf8;
    return post(QV_TRANSPORT, room(meetingId, "/seat/invite"),
                Json{{"host_id", utf8(hostId)}, {"user_id", utf8(userId)}, {"nickname", utf8(nickname)},
                     {"avatar", utf8(avatar)}});
}

// The seat's user is part of the path, while the one who acts goes in the body as "operator_id";
// unmuteSeat() and leaveSeat() follow the same split.
QCoro::Task<bool> MeetingApi::muteSeat(QString meetingId, QString targetUserId, QString operatorId)
{
    return sendOk(QV_TRANSPORT, QByteArray("PUT"), seat(meetingId, targetUserId, "/mute"),
                  Json{{"operator_id", qv::json::utf8(operatorId)}});
}

QCoro::Task<bool> MeetingApi::unmuteSeat(QString meetingId, QString targetUserId, QString operatorId)
{
    return sendOk(QV_TRANSPORT, QByteArray("PUT"), seat(meetingId, targetUserId, "/unmute"),
                  Json{{"operator_id", qv::json::utf8(operatorId)}});
}

// DELETE on the seat's own path, without a suffix. An empty 2xx reply counts as success.
QCoro::Task<bool> MeetingApi::leaveSeat(QString meetingId, QString targetUserId, QString operatorId)
{
    return sendOk(QV_TRANSPORT, QByteArray("DELETE"), seat(meetingId, targetUserId, ""),
                  Json{{"operator_id", qv::json::utf8(operatorId)}});
}

// The path already names the meeting and the user, so the body is an empty object.
QCoro::Task<bool> MeetingApi::heartbeatSeat(QString meetingId, QString userId)
{
    return post(QV_TRANSPORT, seat(meetingId, userId, "/heartbeat"), Json::object());
}

// The outcome is dropped: the caller learns when the request has ended, not whether it worked. A
// missing reply or a bad status still leaves a log line from call().
QCoro::Task<void> MeetingApi::joinAsListener(QString meetingId, QString userId, QString nickname, QString avatar)
{
    using qv::json::utf8;
    const Json body{{"user_id", utf8(userId)}, {"nickname", utf8(nickname)}, {"avatar", utf8(avatar)}};
    const Transport t = QV_TRANSPORT;
    const QString path = room(meetingId, "/listener/join");
    co_await post(t, path, body);
}

// The outcome is dropped here too. As this is a DELETE, call() logs a missing reply but not a bad
// status.
QCoro::Task<void> MeetingApi::leaveAsListener(QString meetingId, QString userId)
{
    const Json body{{"user_id", qv::json::utf8(userId)}};
    const Transport t = QV_TRANSPORT;
    const QByteArray method("DELETE");
    const QString path = room(meetingId, "/listener/leave");
    co_await sendOk(t, method, path, body);
}

// Sends one gift and distinguishes success, too few coins and other failures. It does without
// call(), which would discard the 402 status and the service's error text.
QCoro::Task<VoiceRoomGiftSendResult> MeetingApi::sendVoiceRoomGift(QString meetingId, QString userId,
                                                                   QString nickname, QString avatar, QString giftId,
                                                                   QString giftName, QString receiverId)
{
    using qv::json::utf8;
    // The count is fixed, so sending several gifts takes several calls.
    Json body{{"user_id", utf8(userId)},
              {"nickname", utf8(nickname)},
              {"avatar", utf8(avatar)},
              {"gift_id", utf8(giftId)},
              {"gift_name", utf8(giftName)},
              {"count", 1}};
    // Without a receiver the member is left out, not sent empty.
    if (!receiverId.isEmpty())
        body["receiver_id"] = utf8(receiverId);
    const QString path = room(meetingId, "/gifts");
    const Transport t = QV_TRANSPORT;
    const QByteArray method("POST");
    const QByteArray payload = bodyOf(body);
    const Exchange ex = co_await exchange(t, method, path, payload);
    if (ex.status == 0) {
        logLine(QStringLiteral("MeetingApi sendGift: ") + ex.error);
        co_return VoiceRoomGiftSendResult::failed(ex.error);
    }
    // A body that is not a JSON object becomes none but does not end the method, since the 402
    // case below is decided by the status alone.
    std::optional<Json> reply = qv::json::parse(ex.body);
    if (reply && !reply->is_object())
        reply.reset();
    // The service's own "error" text when there is one, else `fallback`. Capturing `reply` by
    // reference works because the lambda is only used in this coroutine, after the last co_await.
    const auto errorText = [&reply](const QString &fallback) {
        if (!reply)
            return fallback;
        const Json *e = qv::json::find(*reply, {"error"});
        const std::optional<QString> text = e ? qv::json::toOptText(*e) : std::nullopt;
        return text.value_or(fallback);
    };
    // Needs exactly 200 together with success; another 2xx status goes on to the failure at the
    // end.
    if (ex.status == 200 && succeeded(reply))
        co_return VoiceRoomGiftSendResult::success();
    // Too few coins is an outcome the client knows: said in its own words, in
    // its own language, whatever the service wrote.
    if (ex.status == 402)
        co_return VoiceRoomGiftSendResult::insufficient(AppStrings::s(QStringLiteral("live.giftNoBalance")));
    co_return VoiceRoomGiftSendResult::failed(errorText(AppStrings::s(QStringLiteral("live.giftFailed"))));
}

// The gifts on offer with their categories, both in display order. None when the request failed or
// no usable gift is left, so a returned payload has at least one gift.
QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> MeetingApi::fetchVoiceRoomGiftCatalog()
{
    const Transport t = QV_TRANSPORT;
    const QByteArray method("GET");
    const QString path = QStringLiteral("/voice-rooms/gift-catalog");
    const QByteArray payload = QByteArray();
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return std::nullopt;
    const auto gifts = data->find("gifts");
    if (gifts == data->end() || !gifts->is_array())
        co_return std::nullopt;
    VoiceRoomGiftCatalogPayload out;
    for (const Json &g : *gifts) {
        if (!g.is_object())
            continue;
        DesktopCatalogGift gift = DesktopCatalogGift::fromJson(g);
        // Disabled gifts and gifts without an id are skipped one by one; they do not spoil the
        // rest of the list.
        if (gift.id.isEmpty() || !gift.enabled)
            continue;
        out.gifts.append(std::move(gift));
    }
    // Returning before the cache is touched leaves its earlier contents in place when nothing
    // usable came.
    if (out.gifts.isEmpty())
        co_return std::nullopt;
    // The cache is given the filtered gifts in the service's order; the sorting below comes after
    // it.
    DesktopGiftCatalogCache::replace(out.gifts);
    // By sort order, then by price: (2, 10), (1, 50), (1, 5) becomes (1, 5), (1, 50), (2, 10). The
    // stable sort keeps the service's order for gifts equal in both.
    std::stable_sort(out.gifts.begin(), out.gifts.end(), [](const DesktopCatalogGift &a, const DesktopCatalogGift &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.price < b.price;
    });
    // Categories are optional: without a usable array the gifts are still returned, with an empty
    // category list.
    const auto categories = data->find("categories");
    if (categories != data->end() && categories->is_array()) {
        for (const Json &c : *categories) {
            if (!c.is_object())
                continue;
            DesktopGiftCategory category = DesktopGiftCategory::fromJson(c);
            // A category also needs a name, unlike a gift, which is kept on its id and enabled
            // flag alone.
            if (category.id.isEmpty() || category.name.isEmpty() || !category.enabled)
                continue;
            out.categories.append(std::move(category));
        }
        std::stable_sort(out.categories.begin(), out.categories.end(),
                         [](const DesktopGiftCategory &a, const DesktopGiftCategory &b) { return a.sortOrder < b.sortOrder; });
    }
    co_return out;
}

// Prices by the keys of the "prices" object. Entries that cannot be used are skipped, and none is
// returned when the request failed or no entry is left.
QCoro::Task<std::optional<QMap<QString, qint64>>> MeetingApi::fetchVoiceRoomGiftPrices()
{
    const Transport t = QV_TRANSPORT;
    const QByteArray method("GET");
    const QString path = QStringLiteral("/voice-rooms/gift-prices");
    const QByteArray payload = QByteArray();
    const auto reply = co_await call(t, method, path, payload);
    const Json *data = dataOf(reply);
    if (!data || !data->is_object())
        co_return std::nullopt;
    const auto prices = data->find("prices");
    if (prices == data->end() || !prices->is_object())
        co_return std::nullopt;
    QMap<QString, qint64> out;
    for (auto it = prices->begin(); it != prices->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key.isEmpty())
            continue;
        // A value that does not convert to an integer, or is negative, is skipped; a price of 0 is
        // kept.
        const std::optional<qint64> v = qv::json::toOptInt(it.value());
        if (!v || *v < 0)
            continue;
        out.insert(key, *v);
    }
    // A caller that gets a map can therefore rely on it having at least one price.
    if (out.isEmpty())
        co_return std::nullopt;
    co_return out;
}
