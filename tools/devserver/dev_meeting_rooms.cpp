// The voice-room routes of the development meeting service: snapshot, chat,
// seats, listeners, tokens, egress and gifts.

#include "tools/devserver/dev_meeting_service.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <utility>

using qv::json::utf8;

namespace {

using DevMeetingRoomsReply = FakeMeetingServer::Reply;

// Bounds the chat of a room, since the whole room goes into each save and its messages into each
// snapshot.
constexpr int kMessagesKept = 100;

qint64 devMeetingRoomsNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

DevMeetingRoomsReply devMeetingRoomsOk(const Json &data = Json::object())
{
    return FakeMeetingServer::envelope(true, data);
}

// The status stays 200 unless given, so a client must read "success" to learn of a refusal such as
// a full room.
DevMeetingRoomsReply devMeetingRoomsFail(const QString &error, int status = 200)
{
    return FakeMeetingServer::json(Json{{"success", false}, {"error", utf8(error)}}, status);
}

QString devMeetingRoomsStr(const Json &o, const char *key)
{
    return qv::json::text(o, {key});
}

// The result points into the list, so it must not be used after entries are added or removed; null
// when nobody matches.
const Json *findByUser(const Json &list, const QString &uid)
{
    for (const Json &e : list) {
        if (devMeetingRoomsStr(e, "user_id") == uid)
            return &e;
    }
    return nullptr;
}

// Shares the const search; the cast gives back the write access the caller's list already has.
Json *findByUser(Json &list, const QString &uid)
{
    return const_cast<Json *>(findByUser(std::as_const(list), uid));
}

// Removes every entry of the user and goes on from the iterator erase() returns, as the old one is
// no longer valid. The result tells whether there was one.
bool removeUser(Json &list, const QString &uid)
{
    bool removed = false;
    for (auto it = list.begin(); it != list.end();) {
        if (devMeetingRoomsStr(*it, "user_id") == uid) {
            it = list.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// Turns a table keyed by uid, as gift() fills it under "sent" and "received", into rows with the
// highest coins first.
Json rankings(const Json &table, const QString &hostId, const std::function<QString(QString, QString)> &nameOf)
{
    std::vector<Json> rows;
    for (auto it = table.begin(); it != table.end(); ++it) {
        // gift() writes no avatar for a receiver, so that field falls back to an empty string.
        rows.push_back(Json{{"userId", it.key()},
                            {"nickname", utf8(nameOf(QString::fromStdString(it.key()),
                                                     QString::fromStdString(it.value().value("nickname", ""))))},
                            {"avatar", it.value().value("avatar", "")},
                            {"coins", it.value().value("coins", 0)},
                            {"isHost", QString::fromStdString(it.key()) == hostId}});
    }
    // Stable, so equal coins keep the table's order: a with 50, b with 80 and c with 50 come out
    // as b, a, c.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Json &a, const Json &b) { return a["coins"].get<qint64>() > b["coins"].get<qint64>(); });
    return Json(rows);
}

void addMessage(Json &room, const QString &uid, const QString &nickname, const QString &content, const char *type)
{
    Json &messages = room["messages"];
    messages.push_back(Json{{"user_id", utf8(uid)}, {"nickname", utf8(nickname)}, {"content", utf8(content)}, {"type", type}});
    // The oldest go first: the 101st message pushes out the first.
    while (messages.size() > kMessagesKept)
        messages.erase(messages.begin());
}

// The lowest free seat index after the host's seat 0, or -1.
int freeSeat(const Json &room)
{
    // The count includes the host's seat, so 8 means seats 1 to 7 for speakers. With 1, 2 and 4
    // taken, the result is 3.
    const int count = int(room.value("seat_count", 8));
    for (int i = 1; i < count; ++i) {
        bool taken = false;
        for (const Json &s : room["seats"])
            taken = taken || s.value("seat_index", -1) == i;
        if (!taken)
            return i;
    }
    return -1;
}

} // namespace

QStringList DevMeetingService::present(const QString &id) const
{
    // Presence is read from the open sockets, by the user_id in the URL each was opened with; a
    // user with two sockets is listed once, and a socket without a user_id is passed over.
    QStringList users;
    for (QWebSocket *s : m_server.sockets(id)) {
        const QString uid = QUrlQuery(s->requestUrl()).queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded);
        if (!uid.isEmpty() && !users.contains(uid))
            users.append(uid);
    }
    return users;
}

// Heartbeats and closed sockets are known only since the service started
// (they are not stored): a seat nobody beat for since then, and a listener
// whose socket has not come back since then, are counted from the start.
void DevMeetingService::prune(const QString &id, Json &room)
{
    // Changes the room it is handed without saving it; the caller does that. If a request ends
    // without a save, the next one prunes the stored room again.
    const qint64 now = nowMs();
    Json &seats = room["seats"];
    for (auto it = seats.begin(); it != seats.end();) {
        // The key joins room and user, because the same user may have heartbeats in several rooms.
        const QString key = id + u'/' + devMeetingRoomsStr(*it, "user_id");
        if (now - m_heartbeats.value(key, m_startedMs) > m_options.seatTimeoutMs) {
            // Even if the pruned room is not saved, the seat expires again next time: without an
            // entry it is timed from m_startedMs, which lies before the dropped heartbeat.
            m_heartbeats.remove(key);
            it = seats.erase(it);
        } else {
            ++it;
        }
    }
    const QStringList here = present(id);
    Json &listeners = room["listeners"];
    for (auto it = listeners.begin(); it != listeners.end();) {
        const QString uid = devMeetingRoomsStr(*it, "user_id");
        // The grace runs from the later of the two times, so someone who joins long after the
        // service started still gets all of it to open a socket. Joined at 100 s with a start at 0
        // s, it counts from 100 s.
        const qint64 since = std::max(it->value("joined_ms", now), m_socketsGone.value(id + u'/' + uid, m_startedMs));
        if (!here.contains(uid) && now - since > m_options.listenerGraceMs)
            it = listeners.erase(it);
        else
            ++it;
    }
}

// Her heartbeats, like the seats', are known only since the service started:
// without one since then she is counted from the start, unless she left her
// seat since (her leave ends her time in the room at once).
bool DevMeetingService::hostInRoom(const QString &id, const QString &hostId, const QStringList &here) const
{
    // An open socket is enough by itself, even after she left her seat; m_hostsLeft cancels only
    // the grace that a heartbeat or the start gives.
    if (here.contains(hostId))
        return true;
    const QString key = id + u'/' + hostId;
    return !m_hostsLeft.contains(key) && nowMs() - m_heartbeats.value(key, m_startedMs) <= m_options.hostOnlineMs;
}

// A host who quit, crashed or lost her network sends no stop: the live ends as
// if she had stopped it, so that every client's poll or event shows it ended.
void DevMeetingService::endLiveWithoutHost(const QString &id, Json &room, const QString &hostId)
{
    // Acts only on the change from live to idle, so it can be called on each request without
    // repeating the event.
    if (devMeetingRoomsStr(room, "live_status") != QLatin1String("live") || hostInRoom(id, hostId, present(id)))
        return;
    room["live_status"] = "idle";
    say(QStringLiteral("meeting: room %1 is idle: its host %2 is out of the room").arg(id, hostId));
    // Stores the whole room as passed in, including what prune took out before.
    saveRoom(id, room);
    notify(id, QStringLiteral("live_status"));
}

QString DevMeetingService::nameOf(const QString &uid, const QString &given) const
{
    // A name equal to the uid counts as none. Given "u7" for the user u7, the nickname from
    // nicknameOf is used if there is one, else "u7" stays.
    if (!given.isEmpty() && given != uid)
        return given;
    const QString known = nicknameOf ? nicknameOf(uid) : QString();
    return known.isEmpty() ? given : known;
}

// Builds what a client sees without touching the stored room: the host's seat and the listeners
// known only by their sockets are added to the reply alone. The uid matters just for
// myRequestStatus. Seats and listeners that ran out are gone already, as voiceRoom prunes first.
Json DevMeetingService::snapshot(const QString &id, const Json &room, const Json &meeting, const QString &uid)
{
    const QString hostId = devMeetingRoomsStr(meeting, "host_id");
    // Whoever the room shows is shown by name: the user's own nickname when the
    // client sent none (or only the id).
    const auto named = [this](Json entry) {
        const QString who = devMeetingRoomsStr(entry, "user_id");
        entry["nickname"] = utf8(nameOf(who, devMeetingRoomsStr(entry, "nickname")));
        return entry;
    };
    const QStringList here = present(id);
    // The host is in the room while her socket is open, and for a while after
    // her last heartbeat (she may only have lost her connection); leaving her
    // seat ends that while.
    const bool hostOnline = hostInRoom(id, hostId, here);
    // The host's seat is seat 0 whenever the host is in the room.
    Json seats = Json::array();
    // The stored seats hold no entry for the host, so hers is made here; freeSeat starts at 1,
    // which keeps index 0 for her.
    if (hostOnline) {
        seats.push_back(Json{{"seat_index", 0},
                             {"user_id", utf8(hostId)},
                             {"nickname", utf8(nameOf(hostId, devMeetingRoomsStr(meeting, "host_name")))},
                             {"avatar", meeting.value("host_avatar", "")},
                             {"role", "host"},
                             {"is_muted", false}, // nobody but the host mutes the host's seat
                             {"self_muted", room.value("host_self_muted", false)}});
    }
    // Indexing a const Json does not create a missing key, so the room must already hold "seats",
    // and likewise the other lists and tables read below.
    for (const Json &s : room["seats"]) {
        Json seat = named(s);
        seat["role"] = "speaker";
        seats.push_back(seat);
    }
    Json listeners = Json::array();
    // The fields are picked one by one, which keeps the internal joined_ms out of the reply.
    for (const Json &l : room["listeners"])
        listeners.push_back(named(Json{{"user_id", l.value("user_id", "")}, {"nickname", l.value("nickname", "")},
                                       {"avatar", l.value("avatar", "")}}));
    // Whoever has the room open (its socket is up) and is neither the host nor
    // seated is listening, whether or not she joined the list: a video live
    // room's audience never joins it, and a voice room's listener joins it only
    // on entering (not after leaving a seat, nor after a restart of this service).
    for (const QString &user : here) {
        // Checks the list being built, not the stored one, so whoever was added above is not shown
        // twice.
        if (user == hostId || findByUser(room["seats"], user) || findByUser(listeners, user))
            continue;
        listeners.push_back(named(Json{{"user_id", utf8(user)}, {"nickname", ""}, {"avatar", ""}}));
    }
    Json requests = Json::array();
    // Stays a JSON null in the reply unless this user has a request waiting.
    Json myRequest = nullptr;
    for (const Json &q : room["requests"]) {
        requests.push_back(named(Json{{"user_id", q.value("user_id", "")}, {"nickname", q.value("nickname", "")},
                                      {"avatar", q.value("avatar", "")}}));
        if (devMeetingRoomsStr(q, "user_id") == uid)
            myRequest = "pending";
    }
    const auto name = [this](const QString &who, const QString &given) { return nameOf(who, given); };
    Json messages = Json::array();
    // A message without a user_id goes out unchanged, as there is nobody to look up a name for.
    for (const Json &m : room["messages"])
        messages.push_back(devMeetingRoomsStr(m, "user_id").isEmpty() ? m : named(m));
    return Json{{"meetingId", utf8(id)},
                {"meetingName", meeting.value("name", "")},
                {"hostId", utf8(hostId)},
                {"seatCount", room.value("seat_count", 8)},
                {"liveStatus", room.value("live_status", "idle")},
                {"seats", seats},
                {"listeners", listeners},
                {"listenerCount", listeners.size()},
                {"messages", messages},
                {"pendingRequests", requests},
                {"myRequestStatus", myRequest},
                {"chatMuted", false},
                {"giftsEnabled", true},
                {"totalGiftCoins", room.value("total_coins", 0)},
                {"giftSentRankings", rankings(room["sent"], hostId, name)},
                {"giftReceivedRankings", rankings(room["received"], hostId, name)},
                {"hostOnline", hostOnline}};
}

// Works on a local copy of the room: a route that changes it must end in commit(), or save it
// itself as gift() does, or the change is lost. Fixed routes are matched before the
// "seat/<user>/<op>" form, which would otherwise take "request" or "approve" for a user id.
FakeMeetingServer::Reply DevMeetingService::voiceRoom(const Request &r, const QString &id, const QStringList &rest)
{
    const std::optional<Json> m = meeting(id);
    if (!m)
        return devMeetingRoomsFail(QStringLiteral("room not found"), 404);
    const QString hostId = devMeetingRoomsStr(*m, "host_id");
    Json room = roomState(id);
    // Comes before any route looks at the room, so that an expired seat is free again and its user
    // no longer counts as seated.
    prune(id, room);
    endLiveWithoutHost(id, room, hostId);
    const Json body = r.json().value_or(Json::object());
    const QString route = rest.join(u'/');
    // The host counts as seated although she has no entry in "seats"; this also keeps her from
    // asking for a seat or joining the listeners.
    const auto isSeated = [&room, &hostId](const QString &uid) {
        return uid == hostId || findByUser(room["seats"], uid) != nullptr;
    };
    // Saves before notifying, so a client that fetches the room on the event already finds the
    // change. The room is captured by reference and stored as it stands at the call.
    const auto commit = [&](const char *event) {
        saveRoom(id, room);
        notify(id, QString::fromLatin1(event));
        return devMeetingRoomsOk();
    };

    if (route == QLatin1String("snapshot") && r.method == "GET") {
        const QString uid = r.queryValue(QStringLiteral("user_id"));
        // Stores what prune removed; no event goes out for a mere read.
        saveRoom(id, room);
        return devMeetingRoomsOk(snapshot(id, room, *m, uid));
    }
    if (route == QLatin1String("messages") && r.method == "POST") {
        const QString content = devMeetingRoomsStr(body, "content").trimmed();
        if (content.isEmpty() || devMeetingRoomsStr(body, "user_id").isEmpty())
            return devMeetingRoomsFail(QStringLiteral("empty message"), 400);
        // Cut to 500 UTF-16 units after trimming, which bounds what one message adds to the room.
        addMessage(room, devMeetingRoomsStr(body, "user_id"), devMeetingRoomsStr(body, "nickname"), content.left(500), "chat");
        return commit("message");
    }
    if (route == QLatin1String("audio-live/token") || route == QLatin1String("video-live/token")) {
        const QString uid = devMeetingRoomsStr(body, "user_id");
        // Just two routes reach this line, so the first letter tells them apart; the prefix gives
        // the same room id a separate name for voice and for video.
        const QString prefix = route.startsWith(u'a') ? QStringLiteral("voice-room-") : QStringLiteral("video-live-");
        return token(r, prefix + id, m, isSeated(uid), devMeetingRoomsStr(body, "role"));
    }
    if (route.endsWith(QLatin1String("/egress/start")) || route.endsWith(QLatin1String("/egress/stop"))) {
        if (devMeetingRoomsStr(body, "host_id") != hostId)
            return devMeetingRoomsFail(QStringLiteral("only the host may go live"), 403);
        // The ending alone decides between live and idle; what stands before "/egress" plays no
        // part.
        room["live_status"] = route.endsWith(QLatin1String("start")) ? "live" : "idle";
        say(QStringLiteral("meeting: room %1 is %2 (no stream is really sent)").arg(id, devMeetingRoomsStr(room, "live_status")));
        return commit("live_status");
    }
    if (route == QLatin1String("seat/request")) {
        const QString uid = devMeetingRoomsStr(body, "user_id");
        if (uid.isEmpty())
            return devMeetingRoomsFail(QStringLiteral("user_id is required"), 400);
        if (r.method == "POST") {
            if (isSeated(uid))
                return devMeetingRoomsFail(QStringLiteral("already on a seat"));
            // Asking twice leaves one entry, with the details of the first request, and still
            // succeeds.
            if (!findByUser(room["requests"], uid))
                room["requests"].push_back(Json{{"user_id", utf8(uid)}, {"nickname", body.value("nickname", "")},
                                                {"avatar", body.value("avatar", "")}});
            return commit("seat_request");
        }
        if (r.method == "DELETE") {
            removeUser(room["requests"], uid);
            return commit("seat_request");
        }
    }
    if ((route == QLatin1String("seat/approve") || route == QLatin1String("seat/reject")
         || route == QLatin1String("seat/invite"))
        && r.method == "POST") {
        if (devMeetingRoomsStr(body, "host_id") != hostId)
            return devMeetingRoomsFail(QStringLiteral("only the host may manage seats"), 403);
        const QString uid = devMeetingRoomsStr(body, "user_id");
        // Points into the request list, so it must not be used once that list changes; the seat's
        // data is copied out before the request is removed.
        Json *request = findByUser(room["requests"], uid);
        if (route == QLatin1String("seat/reject")) {
            removeUser(room["requests"], uid);
            return commit("seat_request");
        }
        if (uid.isEmpty() || isSeated(uid))
            return devMeetingRoomsFail(QStringLiteral("no such user or already seated"));
        // An invitation needs no request, so the missing one stops an approval alone.
        if (route == QLatin1String("seat/approve") && !request)
            return devMeetingRoomsFail(QStringLiteral("no request from this user"));
        const int index = freeSeat(room);
        if (index < 0)
            return devMeetingRoomsFail(QStringLiteral("every seat is taken"));
        // Name and avatar come from the user's own request if one is waiting, else from the host's
        // invitation.
        Json source = request ? *request : body;
        room["seats"].push_back(Json{{"seat_index", index},
                                     {"user_id", utf8(uid)},
                                     {"nickname", source.value("nickname", "")},
                                     {"avatar", source.value("avatar", "")},
                                     {"role", "speaker"},
                                     {"is_muted", false}});
        // Stands for the first heartbeat. Without it prune would time the new seat from
        // m_startedMs and, in a service running for long, remove it on the next request.
        m_heartbeats.insert(id + u'/' + uid, nowMs());
        // Taking the user off both lists keeps a speaker from still being shown as asking or
        // listening.
        removeUser(room["requests"], uid);
        removeUser(room["listeners"], uid);
        return commit("seat_changed");
    }
    if (rest.size() >= 2 && rest[0] == QLatin1String("seat")) {
        const QString target = rest[1];
        // value(2) gives an empty string when the path ends after the user, which is the form used
        // for leaving a seat.
        const QString op = rest.value(2);
        const QString operatorId = devMeetingRoomsStr(body, "operator_id");
        if (op == QLatin1String("heartbeat") && r.method == "POST") {
            if (!isSeated(target))
                return devMeetingRoomsFail(QStringLiteral("not on a seat"));
            // Changes just the maps held in memory, not the room, so there is nothing to save or
            // announce.
            m_heartbeats.insert(id + u'/' + target, nowMs());
            // A host who beats again is back, which undoes her earlier leave; for other users
            // there is nothing to remove.
            m_hostsLeft.remove(id + u'/' + target);
            return devMeetingRoomsOk();
        }
        // From here on the host may act on any seat, and other users on their own alone.
        if (operatorId != hostId && operatorId != target)
            return devMeetingRoomsFail(QStringLiteral("only the host or the seat's user may do this"), 403);
        if ((op == QLatin1String("mute") || op == QLatin1String("unmute")) && r.method == "PUT") {
            // `is_muted` is the host's mute, which the seat's user cannot lift; a user
            // switching the own microphone is only noted as `self_muted`.
            const bool muted = op == QLatin1String("mute");
            const bool self = operatorId == target;
            if (target == hostId) {
                // Kept on the room, as the host has no entry in "seats"; snapshot shows it on seat
                // 0.
                room["host_self_muted"] = muted;
            } else if (Json *seat = findByUser(room["seats"], target)) {
                // The two mutes are separate flags: the host's unmute clears is_muted but leaves
                // self_muted. A user who is muted by the host may still switch the own microphone
                // off, but gets a 403 for switching it on.
                if (!self)
                    (*seat)["is_muted"] = muted;
                else if (!muted && seat->value("is_muted", false))
                    return devMeetingRoomsFail(QStringLiteral("muted by the host"), 403);
                else
                    (*seat)["self_muted"] = muted;
            } else {
                return devMeetingRoomsFail(QStringLiteral("not on a seat"));
            }
            return commit("seat_changed");
        }
        if (op.isEmpty() && r.method == "DELETE") {
            if (target == hostId) {
                // The host's seat is the host's while she is in the room: her
                // leave only ends the grace her last heartbeat (or the start)
                // gave her, and with it a live she did not stop.
                m_heartbeats.remove(id + u'/' + target);
                // Removing the heartbeat is not enough: hostInRoom would fall back to m_startedMs,
                // and in a service started a moment ago she would still count as present.
                m_hostsLeft.insert(id + u'/' + target);
                // Comes after the two changes above, which it depends on. If her socket is still
                // open she counts as present, and the live goes on.
                endLiveWithoutHost(id, room, hostId);
                return commit("seat_changed");
            }
            if (!removeUser(room["seats"], target))
                return devMeetingRoomsFail(QStringLiteral("not on a seat"));
            m_heartbeats.remove(id + u'/' + target);
            return commit("seat_changed");
        }
    }
    if (route == QLatin1String("listener/join") && r.method == "POST") {
        const QString uid = devMeetingRoomsStr(body, "user_id");
        if (uid.isEmpty())
            return devMeetingRoomsFail(QStringLiteral("user_id is required"), 400);
        // A seated user is not added, so nobody is on both lists. joined_ms starts the grace prune
        // allows until a socket is open.
        if (!isSeated(uid) && !findByUser(room["listeners"], uid))
            room["listeners"].push_back(Json{{"user_id", utf8(uid)}, {"nickname", body.value("nickname", "")},
                                             {"avatar", body.value("avatar", "")}, {"joined_ms", nowMs()}});
        return commit("listener_changed");
    }
    if (route == QLatin1String("listener/leave") && r.method == "DELETE") {
        removeUser(room["listeners"], devMeetingRoomsStr(body, "user_id"));
        // Leaving also withdraws a waiting request, which the host could otherwise still approve
        // for someone who has gone.
        removeUser(room["requests"], devMeetingRoomsStr(body, "user_id"));
        return commit("listener_changed");
    }
    // The room goes in by reference, already pruned, and gift() saves it itself.
    if (route == QLatin1String("gifts") && r.method == "POST")
        return gift(r, id, room, *m);
    return devMeetingRoomsFail(QStringLiteral("no such route"), 404);
}

// The gift and the balance are checked before setCoins, so a refused gift costs nothing. After the
// charge come the rankings, the chat line, one save and the event.
FakeMeetingServer::Reply DevMeetingService::gift(const Request &r, const QString &id, Json &room, const Json &m)
{
    const Json body = r.json().value_or(Json::object());
    const QString uid = devMeetingRoomsStr(body, "user_id");
    const QString giftId = devMeetingRoomsStr(body, "gift_id");
    // Stays -1 when the table has no such gift, so a gift priced 0 would still be accepted.
    qint64 price = -1;
    QString giftName;
    for (const auto &[gid, name, p] : giftTable()) {
        if (gid == giftId) {
            price = p;
            giftName = name;
        }
    }
    if (uid.isEmpty() || price < 0)
        return devMeetingRoomsFail(QStringLiteral("unknown gift"), 400);
    // At least one, so that a negative count cannot pay coins back: a price of 10 with a count of
    // -5 is charged as a single gift, 10 coins.
    const qint64 count = std::max<qint64>(1, qv::json::integer(body, {"count"}, 1));
    const qint64 cost = price * count;
    const qint64 balance = coins(uid);
    if (balance < cost)
        return devMeetingRoomsFail(QStringLiteral("金币余额不足"), 402);
    setCoins(uid, balance - cost);
    QString receiverId = devMeetingRoomsStr(body, "receiver_id");
    // A gift that names no receiver goes to the host.
    if (receiverId.isEmpty())
        receiverId = devMeetingRoomsStr(m, "host_id");
    QString receiverName;
    for (const char *list : {"seats", "listeners"}) {
        if (const Json *e = findByUser(room[list], receiverId))
            receiverName = devMeetingRoomsStr(*e, "nickname");
    }
    // The host is on neither list, so her name is taken from the meeting; nameOf then has the last
    // word for everyone.
    if (receiverName.isEmpty() && receiverId == devMeetingRoomsStr(m, "host_id"))
        receiverName = devMeetingRoomsStr(m, "host_name");
    receiverName = nameOf(receiverId, receiverName);
    const QString nickname = nameOf(uid, devMeetingRoomsStr(body, "nickname"));
    // The first gift creates the entry; later ones add to its coins and replace the name and
    // avatar with the latest.
    Json &sent = room["sent"][utf8(uid)];
    sent["nickname"] = utf8(nickname);
    sent["avatar"] = body.value("avatar", "");
    sent["coins"] = sent.value("coins", 0) + cost;
    Json &received = room["received"][utf8(receiverId)];
    received["nickname"] = utf8(receiverName);
    received["coins"] = received.value("coins", 0) + cost;
    room["total_coins"] = room.value("total_coins", 0) + cost;
    // The names become part of the text, with the uid standing in where no name is known.
    addMessage(room, uid, nickname,
               QStringLiteral("%1 送出 %2 给 %3").arg(nickname.isEmpty() ? uid : nickname, giftName,
                                                   receiverName.isEmpty() ? receiverId : receiverName),
               "system");
    // Saved before the event, as in commit(), which is not used here because this event carries a
    // payload.
    saveRoom(id, room);
    const Json payload{{"userId", utf8(uid)},
                       {"nickname", utf8(nickname)},
                       {"avatar", body.value("avatar", "")},
                       {"receiverId", utf8(receiverId)},
                       {"receiverNickname", utf8(receiverName)},
                       {"giftId", utf8(giftId)},
                       {"giftName", utf8(giftName)},
                       {"count", count},
                       {"coinCost", cost},
                       {"ts", devMeetingRoomsNowMs()}};
    notify(id, QStringLiteral("gift_sent"), payload);
    say(QStringLiteral("meeting: %1 sent %2 in room %3 (%4 coins left)").arg(uid, giftId, id).arg(balance - cost));
    return devMeetingRoomsOk(Json{{"coins", balance - cost}, {"coinCost", cost}});
}
