/*
 * Runs a development meeting backend that answers HTTP requests and broadcasts events to room
 * sockets. Each request enters through handle(), which picks a route by path and passes it on to
 * the gift, meeting, voice room or token code. State lives in three SQLite tables: meetings and
 * rooms are whole JSON documents keyed by meeting id, so a change means load, edit and save, while
 * coin balances are plain rows. start() has to come first, because it opens the store, creates the
 * tables and seeds the built-in rooms before it listens. Sockets joining or leaving are turned
 * into presence broadcasts to the same room.
 */
#include "tools/devserver/dev_meeting_service.h"

#include "tools/devserver/dev_ports.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QWebSocket>

#include <algorithm>

using qv::sqlite::Statement;
using qv::json::utf8;

// These ids share one number range with the ids from nextMeetingId(), which continues after the
// highest one stored.
const QString DevMeetingService::kVoiceRoomId = QStringLiteral("10000001");
const QString DevMeetingService::kVideoRoomId = QStringLiteral("10000002");
const QString DevMeetingService::kLockedRoomId = QStringLiteral("10000009");

namespace {

using Reply = FakeMeetingServer::Reply;

// Real time, which options.clock does not change. It stamps stored meetings and token lifetimes; a
// LiveKit server checks the latter against its own clock, so a replaced clock would produce tokens
// it refuses.
qint64 devMeetingServiceNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

Reply devMeetingServiceOk(const Json &data = Json::object())
{
    return FakeMeetingServer::envelope(true, data);
}

// The status defaults to 200, so a caller has to look at "success" in the body and not at the HTTP
// status alone. Routes that want a real error code pass it explicitly.
Reply fail(const QString &error, int status = 200)
{
    return FakeMeetingServer::json(Json{{"success", false}, {"error", utf8(error)}}, status);
}

QString str(const Json &o, const char *key)
{
    return qv::json::text(o, {key});
}

// JWT parts use the URL alphabet without padding: the bytes FB FF become "-_8" here, where plain
// base64 would give "+/8=".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The id does triple duty as catalogue key, resource base name and URL part, so renaming one means
// renaming its resource files too. The name is UTF-8 and needs fromUtf8, while the id is read as
// Latin-1.
struct Gift
{
    const char *id;
    const char *name;
    int price;
    const char *category;
    int sort;
};

// The development catalogue: every gift has a picture (served under
// /gifts/<id>.png); the rocket also has an animation video (/gifts/rocket.mp4),
// the others play the clients' built-in effect.
const Gift kGifts[] = {
    {"rose", "玫瑰", 1, "classic", 1},   {"heart", "爱心", 5, "classic", 2},  {"cake", "蛋糕", 20, "classic", 3},
    {"car", "跑车", 100, "luxury", 4},   {"rocket", "火箭", 500, "luxury", 5}, {"castle", "城堡", 1000, "luxury", 6},
};

} // namespace

QString DevMeetingService::giftVideoResource(const QString &giftId)
{
    return QStringLiteral(":/devserver/gifts/") + giftId + QStringLiteral(".mp4");
}

QString DevMeetingService::giftPictureResource(const QString &giftId)
{
    return QStringLiteral(":/devserver/gifts/") + giftId + QStringLiteral(".png");
}

// The requested name is compared with names built from the catalogue and is not itself used to
// build a path. A gift whose resource is absent fails to open, matches no later entry and ends in
// the 404.
FakeMeetingServer::Reply DevMeetingService::giftVideo(const QString &fileName)
{
    // Only "<catalogue id>.mp4" and "<catalogue id>.png" name a file.
    for (const Gift &g : kGifts) {
        const QString id = QString::fromLatin1(g.id);
        const bool video = fileName == id + QStringLiteral(".mp4");
        if (!video && fileName != id + QStringLiteral(".png"))
            continue;
        QFile file(video ? giftVideoResource(id) : giftPictureResource(id));
        if (file.open(QIODevice::ReadOnly))
            return Reply{200, file.readAll(), video ? "video/mp4" : "image/png", 0, false};
    }
    return Reply{404, "not found", "text/plain", 0, false};
}

QList<DevMeetingService::GiftInfo> DevMeetingService::giftTable()
{
    QList<GiftInfo> out;
    for (const Gift &g : kGifts)
        out.append(GiftInfo{QString::fromLatin1(g.id), QString::fromUtf8(g.name), g.price});
    return out;
}

DevMeetingService::DevMeetingService(QObject *parent) : QObject(parent)
{
    m_server.handler = [this](const Request &r) { return handle(r); };
    m_server.keepRecords = false;
    // A sign of life for the clients' watchdogs (a greeting changes nothing).
    m_keepAlive.setInterval(25000);
    // The interval is 25 seconds, and the timer does not run until start() has succeeded.
    connect(&m_keepAlive, &QTimer::timeout, this, [this]() {
        for (QWebSocket *s : m_server.sockets())
            s->sendTextMessage(QStringLiteral("{\"event\":\"connected\",\"payload\":{}}"));
    });
    connect(&m_server, &FakeMeetingServer::socketJoined, this, [this](const QString &id, const QString &uid) {
        say(QStringLiteral("meeting: room socket %1 joined by %2").arg(id, uid));
        notify(id, QStringLiteral("presence_changed"));
    });
    connect(&m_server, &FakeMeetingServer::socketLeft, this, [this](const QString &id, const QString &uid) {
        // The key joins room and user, for example "10000001/100002", so one user's departures
        // from different rooms stay apart. The time comes from nowMs() and so follows
        // options.clock.
        m_socketsGone.insert(id + u'/' + uid, nowMs());
        say(QStringLiteral("meeting: room socket %1 left by %2").arg(id, uid));
        notify(id, QStringLiteral("presence_changed"));
    });
}

// QObject's own destructor would also drop these connections, but it runs after the members are
// destroyed, which is too late for the lambdas above.
DevMeetingService::~DevMeetingService()
{
    // The server closes its sockets as it goes, after the members its signals
    // would touch are gone.
    m_server.disconnect(this);
}

qint64 DevMeetingService::nowMs() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

bool DevMeetingService::start(const Options &options)
{
    // Stored first because nowMs(), on the next line, reads the clock from these options.
    m_options = options;
    m_startedMs = nowMs();
    // The schema step is skipped when opening fails, so lastError() describes whichever of the two
    // steps went wrong.
    if (!m_db.open(options.database) || !createSchema()) {
        m_error = QStringLiteral("meeting store: ") + m_db.lastError();
        return false;
    }
    // Seeding needs the tables and comes before listening, so the first request already finds the
    // built-in rooms.
    seed();
    // A result of 0 means no port could be opened. The keep-alive timer then stays off.
    if (devListenOn(options.ports, QStringLiteral("meeting"), options.port, m_server) == 0) {
        m_error = QStringLiteral("meeting service: cannot listen on port %1").arg(options.port);
        return false;
    }
    m_keepAlive.start();
    return true;
}

// IF NOT EXISTS lets a store from an earlier run be opened again with its data kept.
bool DevMeetingService::createSchema()
{
    return m_db.exec("CREATE TABLE IF NOT EXISTS meeting_meetings(id TEXT PRIMARY KEY, doc TEXT NOT NULL,"
                     " created_ms INTEGER NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS meeting_rooms(id TEXT PRIMARY KEY, doc TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS meeting_coins(uid TEXT PRIMARY KEY, coins INTEGER NOT NULL);");
}

// Fills in just the rooms that meeting() cannot load. Stored rooms are left alone, so a new
// nickname or password option does not reach a room that already exists, and a deleted built-in
// room returns at the next start. Without a password option the locked room is not created.
void DevMeetingService::seed()
{
    // nicknameOf is optional and is asked only during seeding, so it must be set before start().
    // An empty answer also selects the fallback.
    const auto name = [this](const QString &uid, const char *fallback) {
        const QString n = nicknameOf ? nicknameOf(uid) : QString();
        return n.isEmpty() ? QString::fromUtf8(fallback) : n;
    };
    if (!meeting(kVoiceRoomId)) {
        saveMeeting(Json{{"meeting_id", utf8(kVoiceRoomId)}, {"name", "Quorvex 语音大厅"},
                         {"description", "The development voice room"}, {"meeting_type", "voice_room"},
                         {"host_id", "100001"}, {"host_name", utf8(name(QStringLiteral("100001"), "Alice"))},
                         {"host_avatar", ""}, {"start_time", 0}, {"duration", 60}, {"show_to_public", true},
                         {"require_password", false}, {"rtc_engine", "livekit"}});
    }
    if (!meeting(kVideoRoomId)) {
        saveMeeting(Json{{"meeting_id", utf8(kVideoRoomId)}, {"name", "Bob 的直播间"},
                         {"description", "The development video live room"}, {"meeting_type", "video_live_room"},
                         {"host_id", "100002"}, {"host_name", utf8(name(QStringLiteral("100002"), "Bob"))},
                         {"host_avatar", ""}, {"start_time", 0}, {"duration", 60}, {"show_to_public", true},
                         {"require_password", false}});
    }
    if (!meeting(kLockedRoomId) && !m_options.lockedRoomPassword.isEmpty()) {
        // Clients ask for this room's password before entering it; the service
        // itself lets anyone in (its join requests carry no password).
        saveMeeting(Json{{"meeting_id", utf8(kLockedRoomId)}, {"name", "Echo 的密码房"},
                         {"description", "A password-protected development voice room"},
                         {"meeting_type", "voice_room"}, {"host_id", "100003"},
                         {"host_name", utf8(name(QStringLiteral("100003"), "Echo"))}, {"host_avatar", ""},
                         {"start_time", 0}, {"duration", 60}, {"show_to_public", true}, {"require_password", true},
                         {"password", utf8(m_options.lockedRoomPassword)}, {"rtc_engine", "livekit"}});
    }
}

// An empty result covers both an unknown id and a stored document that does not parse.
std::optional<Json> DevMeetingService::meeting(const QString &id)
{
    Statement st = m_db.prepare("SELECT doc FROM meeting_meetings WHERE id = ?1");
    st.bind(1, id);
    if (st.step() != Statement::Step::Row)
        return std::nullopt;
    return qv::json::parse(st.columnText(0));
}

QList<Json> DevMeetingService::allMeetings()
{
    QList<Json> out;
    // Newest first. Rows that do not parse are left out, so one bad document does not empty the
    // whole list.
    Statement st = m_db.prepare("SELECT doc FROM meeting_meetings ORDER BY created_ms DESC");
    while (st.step() == Statement::Step::Row) {
        if (auto doc = qv::json::parse(st.columnText(0)))
            out.append(*doc);
    }
    return out;
}

bool DevMeetingService::saveMeeting(const Json &m)
{
    // An existing id gets a new document but keeps its created_ms, so editing a meeting does not
    // move it in allMeetings(). The row key is taken from the document's own meeting_id, which
    // keeps the two equal.
    Statement st = m_db.prepare("INSERT INTO meeting_meetings(id, doc, created_ms) VALUES(?1, ?2, ?3)"
                                " ON CONFLICT(id) DO UPDATE SET doc = excluded.doc");
    st.bind(1, str(m, "meeting_id")).bind(2, qv::json::dumpText(m)).bind(3, devMeetingServiceNowMs());
    return st.exec();
}

// Always returns a usable document, even for a room that has no row: missing or wrongly typed
// lists and tables become empty ones, so callers can index them without checking. The defaults
// exist only in the returned copy until saveRoom() writes it.
Json DevMeetingService::roomState(const QString &id)
{
    Statement st = m_db.prepare("SELECT doc FROM meeting_rooms WHERE id = ?1");
    st.bind(1, id);
    Json room = Json::object();
    if (st.step() == Statement::Step::Row) {
        if (auto doc = qv::json::parse(st.columnText(0)); doc && doc->is_object())
            room = *doc;
    }
    for (const char *list : {"seats", "listeners", "messages", "requests"}) {
        if (!room.contains(list) || !room[list].is_array())
            room[list] = Json::array();
    }
    for (const char *table : {"sent", "received"}) {
        if (!room.contains(table) || !room[table].is_object())
            room[table] = Json::object();
    }
    if (!room.contains("seat_count"))
        room["seat_count"] = 8;
    if (!room.contains("live_status"))
        room["live_status"] = "idle";
    return room;
}

bool DevMeetingService::saveRoom(const QString &id, const Json &room)
{
    Statement st = m_db.prepare("INSERT INTO meeting_rooms(id, doc) VALUES(?1, ?2)"
                                " ON CONFLICT(id) DO UPDATE SET doc = excluded.doc");
    st.bind(1, id).bind(2, qv::json::dumpText(room));
    return st.exec();
}

// A user without a row has the starting balance, and reading does not create a row. Changing
// startCoins therefore affects everyone whose balance was never written.
qint64 DevMeetingService::coins(const QString &uid)
{
    Statement st = m_db.prepare("SELECT coins FROM meeting_coins WHERE uid = ?1");
    st.bind(1, uid);
    return st.step() == Statement::Step::Row ? st.columnInt(0) : m_options.startCoins;
}

// Takes the new balance, not a difference, so a caller adds or subtracts from coins() first.
void DevMeetingService::setCoins(const QString &uid, qint64 value)
{
    Statement st = m_db.prepare("INSERT INTO meeting_coins(uid, coins) VALUES(?1, ?2)"
                                " ON CONFLICT(uid) DO UPDATE SET coins = excluded.coins");
    st.bind(1, uid).bind(2, value);
    st.exec();
}

QString DevMeetingService::nextMeetingId()
{
    // The cast makes the comparison numeric; as text, "9" would rank above "10000001". With
    // 10000001, 10000002 and 10000009 stored, the next id is 10000010. On an empty table MAX still
    // yields one row, holding NULL, hence the isNull check and the starting value of 10000001.
    Statement st = m_db.prepare("SELECT MAX(CAST(id AS INTEGER)) FROM meeting_meetings");
    qint64 next = 10000001;
    if (st.step() == Statement::Step::Row && !st.isNull(0))
        next = std::max<qint64>(next, st.columnInt(0) + 1);
    return QString::number(next);
}

// Builds a LiveKit access token, a JWT signed with HMAC-SHA256. Times are in seconds: with nowSecs
// 1000, exp is 22600, six hours later. Everyone may join, subscribe and send data; canPublish
// alone decides who may send audio or video.
QString DevMeetingService::liveKitToken(const QString &key, const QString &secret, const QString &identity,
                                        const QString &name, const QString &room, bool canPublish, qint64 nowSecs)
{
    const Json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const Json claims{{"iss", utf8(key)},
                      {"sub", utf8(identity)},
                      {"name", utf8(name)},
                      {"nbf", nowSecs},
                      {"exp", nowSecs + 6 * 3600},
                      {"video",
                       {{"room", utf8(room)},
                        {"roomJoin", true},
                        {"canPublish", canPublish},
                        {"canSubscribe", true},
                        {"canPublishData", true}}}};
    // The signature covers exactly these encoded bytes, so they are built once and reused in the
    // result. Serialising the JSON again could yield different text and break verification.
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(qv::json::dump(header))) + '.'
                                    + base64Url(QByteArray::fromStdString(qv::json::dump(claims)));
    // hash() returns the raw digest, which is what JWT encodes; a hex form would not verify.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, secret.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

void DevMeetingService::notify(const QString &id, const QString &event, const Json &payload)
{
    m_server.broadcast(id, event, payload);
}

void DevMeetingService::say(const QString &line) const
{
    // The log callback is optional, and without one the line is dropped.
    if (log)
        log(line);
}

FakeMeetingServer::Reply DevMeetingService::handle(const Request &r)
{
    const QStringList &s = r.segments;
    // Gift files sit outside /api and are answered before the log line below, so picture and video
    // downloads do not fill the log.
    if (s.size() == 2 && s[0] == QLatin1String("gifts") && r.method == "GET")
        return giftVideo(s[1]);
    // value(0) yields an empty string for an empty path, so a request for the root gets the 404
    // instead of an out-of-range access.
    if (s.value(0) != QLatin1String("api"))
        return Reply{404, "not found", "text/plain", 0, false};
    // Drops the leading "api", so /api/meetings/10000001 arrives in meetings() as two segments,
    // "meetings" and "10000001".
    const QStringList seg = s.mid(1);
    say(QStringLiteral("meeting: %1 %2").arg(QString::fromLatin1(r.method), r.rawPath));
    if (seg.value(0) == QLatin1String("meetings"))
        return meetings(r, seg);
    if (seg == QStringList{QStringLiteral("call"), QStringLiteral("token")} && r.method == "POST") {
        const Json body = r.json().value_or(Json::object());
        QStringList pair{str(body, "user_id"), str(body, "peer_id")};
        // Sorting gives both sides of a call the same room whoever asks: 100002 calling 100001,
        // and the reverse, both get "call-100001-100002". No meeting is passed, so neither side
        // counts as host, and the seated flag is what lets both publish.
        pair.sort();
        return token(r, QStringLiteral("call-") + pair.join(u'-'), std::nullopt, true, QStringLiteral("speaker"));
    }
    // Two-segment paths are catalogue routes, not rooms. An unknown name falls through to the
    // final 404, because the room branch needs at least three segments.
    if (seg.value(0) == QLatin1String("voice-rooms") && seg.size() == 2 && r.method == "GET") {
        if (seg[1] == QLatin1String("gift-catalog")) {
            Json gifts = Json::array();
            for (const Gift &g : kGifts) {
                // Gifts start out as CANVAS and turn to VAP below when a video resource exists.
                // The premium mark begins at 500 inclusive, so the rocket (500) and castle (1000)
                // have it and the car (100) does not.
                Json gift{{"id", g.id}, {"name", g.name}, {"price", g.price}, {"category_id", g.category},
                          {"sort_order", g.sort}, {"enabled", true}, {"format", "CANVAS"},
                          {"is_premium", g.price >= 500}};
                // A URL is offered only when the resource is present, so clients are not sent to a
                // file that giftVideo() would answer with 404.
                if (QFile::exists(giftPictureResource(QString::fromLatin1(g.id))))
                    gift["cover_url"] = std::string("/gifts/") + g.id + ".png";
                if (QFile::exists(giftVideoResource(QString::fromLatin1(g.id)))) {
                    gift["format"] = "VAP";
                    gift["url"] = std::string("/gifts/") + g.id + ".mp4";
                }
                gifts.push_back(gift);
            }
            const Json categories = Json::array({Json{{"id", "classic"}, {"name", "经典"}, {"sort_order", 1}},
                                                 Json{{"id", "luxury"}, {"name", "豪华"}, {"sort_order", 2}}});
            return devMeetingServiceOk(Json{{"gifts", gifts}, {"categories", categories}});
        }
        if (seg[1] == QLatin1String("gift-prices")) {
            Json prices = Json::object();
            for (const Gift &g : kGifts)
                prices[g.id] = g.price;
            return devMeetingServiceOk(Json{{"prices", prices}});
        }
    }
    if (seg.value(0) == QLatin1String("voice-rooms") && seg.size() >= 3)
        return voiceRoom(r, seg[1], seg.mid(2));
    return fail(QStringLiteral("no such route"), 404);
}

FakeMeetingServer::Reply DevMeetingService::meetings(const Request &r, const QStringList &seg)
{
    if (seg.size() == 1 && r.method == "GET") {
        const QString uid = r.queryValue(QStringLiteral("user_id"));
        Json list = Json::array();
        for (const Json &m : allMeetings()) {
            // A meeting is listed if it is public, which is also the default when the field is
            // absent, if the caller hosts it, or if the caller is among the invitees checked next.
            bool visible = m.value("show_to_public", true) || str(m, "host_id") == uid;
            if (!visible && m.contains("invitees")) {
                for (const Json &i : m["invitees"])
                    visible = visible || str(i, "user_id") == uid;
            }
            // Without a user_id the list is empty, even for public meetings.
            if (visible && !uid.isEmpty()) {
                Json out = m;
                // Invitees are needed for the check above but are stripped from the reply, here as
                // in the create and fetch routes.
                out.erase("invitees");
                list.push_back(out);
            }
        }
        return devMeetingServiceOk(list);
    }
    if (seg.size() == 1 && r.method == "POST") {
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object() || str(*body, "name").trimmed().isEmpty() || str(*body, "host_id").isEmpty())
            return fail(QStringLiteral("name and host_id are required"), 400);
        // The rest of the body is stored as sent, so fields this code does not know survive. Any
        // password is dropped and the flag forced off, so a meeting created here does not ask for
        // one.
        Json m = *body;
        m.erase("password");
        m["require_password"] = false;
        // Overwrites an id sent by the client. This matters because saveMeeting() updates on a
        // matching id, so a client's choice could replace another meeting.
        m["meeting_id"] = utf8(nextMeetingId());
        if (!saveMeeting(m))
            return fail(QStringLiteral("cannot store the meeting"), 500);
        say(QStringLiteral("meeting: %1 created %2 (%3)").arg(str(m, "host_id"), str(m, "meeting_id"), str(m, "meeting_type")));
        Json out = m;
        out.erase("invitees");
        return devMeetingServiceOk(out);
    }
    if (seg.size() == 2) {
        // Looked up before the method is examined, so an unknown id is reported with status 200
        // and "success" false for any method.
        const std::optional<Json> m = meeting(seg[1]);
        if (!m)
            return fail(QStringLiteral("meeting not found"));
        if (r.method == "GET") {
            Json out = *m;
            out.erase("invitees");
            return devMeetingServiceOk(out);
        }
        if (r.method == "DELETE") {
            if (r.queryValue(QStringLiteral("host_id")) != str(*m, "host_id"))
                return fail(QStringLiteral("only the host may delete the meeting"), 403);
            Statement st = m_db.prepare("DELETE FROM meeting_meetings WHERE id = ?1");
            st.bind(1, seg[1]);
            // The room state has to go as well: nextMeetingId() can hand out the same id again
            // once the highest meeting is deleted, and the new meeting would inherit the old seats
            // and messages.
            Statement room = m_db.prepare("DELETE FROM meeting_rooms WHERE id = ?1");
            room.bind(1, seg[1]);
            if (!st.exec() || !room.exec())
                return fail(QStringLiteral("cannot delete"), 500);
            // Sent after the rows are gone, so a client that reacts by fetching the meeting is
            // told it does not exist.
            notify(seg[1], QStringLiteral("meeting_deleted"));
            return devMeetingServiceOk();
        }
    }
    return fail(QStringLiteral("no such route"), 404);
}

// The caller decides the room name and whether the user is seated; the user's id and nickname come
// from the request body.
FakeMeetingServer::Reply DevMeetingService::token(const Request &r, const QString &room,
                                                 const std::optional<Json> &meeting, bool seated, const QString &role)
{
    // A missing or unreadable body becomes an empty object and is then turned away by the user_id
    // check.
    const Json body = r.json().value_or(Json::object());
    const QString uid = str(body, "user_id");
    if (uid.isEmpty())
        return fail(QStringLiteral("user_id is required"), 400);
    // Without a meeting nobody is host, so asking for the host role then ends in 403. That check
    // precedes the LiveKit one, so it applies even when no media server is configured.
    const bool isHost = meeting && str(*meeting, "host_id") == uid;
    if (role == QLatin1String("host") && !isHost)
        return fail(QStringLiteral("only the host may join as host"), 403);
    // No LiveKit server: no credentials, and the client shows the room without media.
    if (m_options.livekitUrl.isEmpty() || m_options.livekitSecret.isEmpty())
        return devMeetingServiceOk(Json{{"token", ""}, {"wsUrl", ""}, {"mediaUnavailable", true}});
    // The host may publish in any role, even as audience. Others need a seat and a role other than
    // audience: a seated speaker may publish, an unseated speaker or a seated audience member may
    // not.
    const bool canPublish = isHost || (seated && role != QLatin1String("audience"));
    const QString tokenText = liveKitToken(m_options.livekitKey, m_options.livekitSecret, uid,
                                           str(body, "nickname"), room, canPublish, devMeetingServiceNowMs() / 1000);
    return devMeetingServiceOk(Json{{"token", utf8(tokenText)}, {"wsUrl", utf8(m_options.livekitUrl)}, {"room", utf8(room)}});
}
