#pragma once

#include "app/core/json/json.h"
#include "app/core/sqlite/sqlite.h"
#include "fakes/fake_meeting_server.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class DevPorts;

// The meeting service of the development server: meetings (public and
// private with invitees), voice-room state (seats, listeners, chat, seat
// requests, live status), gifts paid from a coin balance (1000 coins per user
// at start; 402 when short), the gift catalogue and prices, egress stubs that
// only switch the live status, and LiveKit access tokens (HS256, signed with
// the configured key and secret) for the configured LiveKit URL. Without a
// LiveKit URL the token routes answer with empty credentials and
// "mediaUnavailable": true.
//
// Who is in a voice room: the host is on seat 0 while her room socket is open
// and for a while after her last seat heartbeat (counted from the service's
// start when none came since), until she leaves her seat; a seat is freed when
// its user sent no heartbeat for a while (counted the same way); whoever has
// the room's socket open and is neither seated nor the host is a listener, and
// one who joined the listener list stays on it for a grace after her socket
// went. The times are Options. A room whose host is out of it is not live: the
// service ends the live as her own stop would, on the room's next request.
//
// Every change is pushed to the room's WebSocket clients as a change notice;
// gifts as "gift_sent" with their payload. Meetings, rooms and coins are kept
// in the development server's SQLite file (tables meeting_*). Three meetings
// are seeded: Alice's voice room, Bob's video live room and Echo's voice room
// with a password (lockedRoomPassword), all public.
//
// The service takes ids from the request bodies as the client sends them,
// and checks what it can: host-only operations need the meeting's host, a
// "host" token only goes to the host and a seated user's token is the only
// one that may publish.
class DevMeetingService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString database;       // the development server's SQLite file
        quint16 port = 0;       // 0: any free port
        DevPorts *ports = nullptr; // remembers the port ("meeting"); none: `port` as it stands
        QString livekitUrl;     // empty: no media
        QString livekitKey = QStringLiteral("devkey");
        QString livekitSecret;  // the key's secret (required with a URL)
        qint64 startCoins = 1000;
        QString lockedRoomPassword = QStringLiteral("2468"); // empty: no such room
        // A seat whose user sent no heartbeat this long is freed (counted from
        // the service's start when none came since).
        qint64 seatTimeoutMs = 60000;
        // The host who has no room socket open counts as in the room this long
        // after her last heartbeat (or the service's start when none came
        // since), unless she left her seat since; then her live ends.
        qint64 hostOnlineMs = 45000;
        // A listener without a room socket stays listed this long after her
        // socket went (or after her join, or the service's start).
        qint64 listenerGraceMs = 30000;
        // The time of seats' heartbeats, listeners' joins and sockets' ends,
        // in ms since the epoch; empty: the system's clock.
        std::function<qint64()> clock;
    };

    explicit DevMeetingService(QObject *parent = nullptr);
    ~DevMeetingService() override;

    bool start(const Options &options);
    const QString &error() const { return m_error; }
    // "http://127.0.0.1:<port>", the value of the client's "meeting.base".
    QString base() const { return m_server.origin(); }
    FakeMeetingServer &server() { return m_server; }

    std::function<void(const QString &)> log;
    std::function<QString(const QString &uid)> nicknameOf; // for seeded hosts

    // A LiveKit access token (HS256 JWT).
    static QString liveKitToken(const QString &key, const QString &secret, const QString &identity,
                                const QString &name, const QString &room, bool canPublish, qint64 nowSecs);

    struct GiftInfo
    {
        QString id;
        QString name;
        qint64 price = 0;
    };
    // The development gift catalogue.
    static QList<GiftInfo> giftTable();
    // The resource holding a gift's animation video (it may not exist).
    static QString giftVideoResource(const QString &giftId);
    static QString giftPictureResource(const QString &giftId);

    static const QString kVoiceRoomId;
    static const QString kVideoRoomId;
    static const QString kLockedRoomId; // Echo's voice room behind a password

private:
    using Request = FakeMeetingServer::Request;
    using Reply = FakeMeetingServer::Reply;

    Reply handle(const Request &r);
    Reply meetings(const Request &r, const QStringList &seg);
    Reply voiceRoom(const Request &r, const QString &id, const QStringList &rest);
    Reply token(const Request &r, const QString &room, const std::optional<Json> &meeting, bool seated,
                const QString &role);
    Reply gift(const Request &r, const QString &id, Json &room, const Json &meeting);
    Reply giftVideo(const QString &fileName);

    bool createSchema();
    void seed();
    std::optional<Json> meeting(const QString &id);
    QList<Json> allMeetings();
    bool saveMeeting(const Json &meeting);
    Json roomState(const QString &id);
    bool saveRoom(const QString &id, const Json &room);
    qint64 coins(const QString &uid);
    void setCoins(const QString &uid, qint64 coins);
    QString nextMeetingId();

    Json snapshot(const QString &id, const Json &room, const Json &meeting, const QString &uid);
    // The users whose socket of the room is open.
    QStringList present(const QString &id) const;
    // Now, by the options' clock.
    qint64 nowMs() const;
    // `given` when it is a name, else the user's nickname (else `given`).
    QString nameOf(const QString &uid, const QString &given) const;
    void prune(const QString &id, Json &room);
    // Whether the host counts as in the room (`here`: the users whose socket of it is open).
    bool hostInRoom(const QString &id, const QString &hostId, const QStringList &here) const;
    // Ends the room's live when its host is out of the room, and tells the room.
    void endLiveWithoutHost(const QString &id, Json &room, const QString &hostId);
    void notify(const QString &id, const QString &event, const Json &payload = Json::object());
    void say(const QString &line) const;

    FakeMeetingServer m_server;
    qv::sqlite::Database m_db;
    Options m_options;
    QString m_error;
    QTimer m_keepAlive;
    QHash<QString, qint64> m_heartbeats; // "<room>/<uid>" -> ms
    QHash<QString, qint64> m_socketsGone; // "<room>/<uid>" -> ms her last room socket closed
    QSet<QString> m_hostsLeft; // "<room>/<host>" who left her seat after her last heartbeat
    qint64 m_startedMs = 0;
};
