/*
 * Runs a DevMeetingService inside the test process and talks to it with MeetingApi requests and
 * VoiceRoomRealtimeService sockets, then checks the lists, room snapshots, events and tokens that
 * come back. Each test calls start() before its first request; a second start() in the same test
 * plays a restart, because both runs open the same database file. Tests about time limits pass
 * clocked() options and move m_now by hand, so a limit is checked at its last millisecond and one
 * past it. Presence comes from sockets and heartbeats, so openSocket() and closeSocket() wait
 * until the service itself has noticed the change.
 */
#include "app/core/json/json.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/room/voice_room_ws_service.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace tst_dev_meeting_service {

namespace {

// QCoro::waitFor runs an event loop until the task finishes, so socket events and timers can also
// be handled during any request made through here.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Alice hosts the built-in voice room and Bob is the guest who moves between listener and seat.
// Echo mostly looks on: room() reads as her by default, and the tests rely on such a read not
// listing her as a listener.
const QString kAlice = QStringLiteral("100001");
const QString kBob = QStringLiteral("100002");
const QString kEcho = QStringLiteral("100003");

// Keeps the order of the list, because meetings() uses a position found here as an index into the
// list itself.
QStringList ids(const QList<MeetingSummary> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m.id;
    return out;
}

// Seats stay in snapshot order, so a comparison also checks that the host comes before her guests.
QStringList seatUsers(const VoiceRoomSnapshot &snap)
{
    QStringList out;
    for (const auto &s : snap.seats)
        out << s.userId;
    return out;
}

QStringList listenerUsers(const VoiceRoomSnapshot &snap)
{
    QStringList out;
    for (const auto &l : snap.listeners)
        out << l.userId;
    return out;
}

} // namespace

// The development server's meeting service, driven through the client.
class TestDevMeetingService : public QObject
{
    Q_OBJECT
private:
    // One directory serves the whole run, which is what lets a restarted service find the state of
    // the one before.
    QTemporaryDir m_dir;
    std::unique_ptr<DevMeetingService> m_service;
    std::unique_ptr<MeetingApi> m_api;
    // Nothing resets it between tests, so they only add to it and reason in differences.
    qint64 m_now = 1700000000000; // the time of clocked() services

    // Options whose clock is m_now: a test moves time on by hand.
    DevMeetingService::Options clocked()
    {
        DevMeetingService::Options options;
        // Reads the member at each call, so moving m_now reaches a service that is already
        // running, without a restart.
        options.clock = [this] { return m_now; };
        return options;
    }

    // Assigning m_service destroys the previous service before the new one opens the database.
    // Options come by value because the database path is always overwritten here; a caller sets
    // only the rest.
    void start(DevMeetingService::Options options = {})
    {
        m_service = std::make_unique<DevMeetingService>();
        options.database = m_dir.filePath(QStringLiteral("dev.sqlite"));
        QVERIFY2(m_service->start(options), qPrintable(m_service->error()));
        // Built after the start because a restarted service may listen on another port; the
        // previous client would still point at the old address.
        m_api = std::make_unique<MeetingApi>(m_service->base() + QStringLiteral("/api"));
    }

    // The voice room as `uid` sees it now (an empty one when the request failed).
    VoiceRoomSnapshot room(const QString &uid = kEcho)
    {
        auto snap = wait(m_api->getVoiceRoomSnapshot(DevMeetingService::kVoiceRoomId, uid));
        return snap.ok() && snap.value() ? *snap.value() : VoiceRoomSnapshot{};
    }

    // `uid`'s room socket of the voice room once the service counts it (null if it never does).
    std::unique_ptr<VoiceRoomRealtimeService> openSocket(const QString &uid, QStringList *events = nullptr)
    {
        const QString id = DevMeetingService::kVoiceRoomId;
        // Counted before connecting, so the wait below looks for one socket more, whoever else is
        // already in the room.
        const int before = m_service->server().socketCount(id);
        auto ws = std::make_unique<VoiceRoomRealtimeService>(m_service->base() + QStringLiteral("/api"), id, uid);
        // Set before connectSocket() so that no early event is missed. The list is held by
        // pointer, so the caller must declare it before the socket and keep it alive as long.
        if (events)
            ws->onEvent = [events](const VoiceRoomRealtimeEvent &e) { *events << e.event; };
        ws->connectSocket();
        // Waits for the service's count and not for the client's own connected state, since the
        // service decides from its sockets who is present.
        if (!QTest::qWaitFor([&] { return m_service->server().socketCount(id) > before; }, 30000))
            ws.reset();
        return ws;
    }

    // Leaves the caller's pointer null. It returns once the service has dropped the socket, so a
    // grace period that runs from the close starts at the current m_now and not after a later step
    // of the clock.
    void closeSocket(std::unique_ptr<VoiceRoomRealtimeService> &ws)
    {
        const int before = m_service->server().socketCount(ws->meetingId());
        ws->close();
        ws.reset();
        QTRY_VERIFY(m_service->server().socketCount(DevMeetingService::kVoiceRoomId) < before);
    }

private slots:
    void init()
    {
        // QTest calls init() before each test function and each data row, so rooms, seats and
        // coins left by one do not reach the next.
        QFile::remove(m_dir.filePath(QStringLiteral("dev.sqlite")));
    }

    void meetings()
    {
        start();
        auto list = wait(m_api->listMeetings(kEcho));
        QVERIFY(list.ok());
        QStringList listed = ids(*list);
        // The order of the service's list is not under test. After sorting, the expected ids have
        // to be written in ascending order.
        listed.sort();
        QCOMPARE(listed, (QStringList{DevMeetingService::kVoiceRoomId, DevMeetingService::kVideoRoomId,
                                      DevMeetingService::kLockedRoomId}));
        const MeetingSummary &voice = (*list)[ids(*list).indexOf(DevMeetingService::kVoiceRoomId)];
        QVERIFY(voice.isVoiceRoom() && voice.isOngoing() && !voice.requirePassword);
        const MeetingSummary &locked = (*list)[ids(*list).indexOf(DevMeetingService::kLockedRoomId)];
        QVERIFY(locked.isVoiceRoom() && locked.requirePassword && !locked.password.isEmpty());

        // showToPublic is left at its default, which makes the meeting private: Bob sees it
        // through his invitation, while Echo, neither host nor invited, does not.
        CreateMeetingRequest c;
        c.name = QStringLiteral("Private talk");
        c.hostId = kAlice;
        c.hostName = QStringLiteral("Alice");
        c.startTime = QDateTime::currentMSecsSinceEpoch();
        c.meetingType = QStringLiteral("voice_room");
        c.rtcEngine = QStringLiteral("livekit");
        c.invitees = {{kBob, QStringLiteral("Bob"), {}}};
        const auto created = wait(m_api->createMeeting(c));
        QVERIFY(created && !created->id.isEmpty() && !created->showToPublic);
        QVERIFY(ids(*wait(m_api->listMeetings(kBob))).contains(created->id));
        QVERIFY(!ids(*wait(m_api->listMeetings(kEcho))).contains(created->id));
        QVERIFY(wait(m_api->fetchMeetingDetail(created->id)).found);
        // Bob can see the meeting, but being invited does not let him delete it; that takes the
        // host.
        QVERIFY(!wait(m_api->deleteMeeting(created->id, kBob)));
        QVERIFY(wait(m_api->deleteMeeting(created->id, kAlice)));
        const MeetingFetchResult gone = wait(m_api->fetchMeetingDetail(created->id));
        // A deleted meeting must read as an answered "not found". Without the second check a
        // failed request would pass for a deletion.
        QVERIFY(!gone.found && !gone.networkError);

        // State survives a restart of the service.
        c.showToPublic = true;
        // The same request made public, so that Echo finds it without an invitation after the
        // restart.
        const auto kept = wait(m_api->createMeeting(c));
        start();
        QVERIFY(ids(*wait(m_api->listMeetings(kEcho))).contains(kept->id));
    }

    void seatsChatAndGifts()
    {
        start();
        const QString room = DevMeetingService::kVoiceRoomId;
        QList<QString> aliceEvents;
        VoiceRoomRealtimeService ws(m_service->base() + QStringLiteral("/api"), room, kAlice);
        ws.onEvent = [&aliceEvents](const VoiceRoomRealtimeEvent &e) { aliceEvents << e.event; };
        ws.connectSocket();
        // Alice's open socket is what makes hostOnline true below, and gives the events checked
        // near the end.
        QTRY_VERIFY(ws.isConnected());

        wait(m_api->joinAsListener(room, kBob, QStringLiteral("Bob"), {}));
        auto snap = wait(m_api->getVoiceRoomSnapshot(room, kBob));
        QVERIFY(snap.ok() && snap.value());
        QCOMPARE(snap.value()->hostId, kAlice);
        QVERIFY(snap.value()->hostOnline);
        QCOMPARE(snap.value()->seats.first().role, QStringLiteral("host"));
        // Only Bob counts: the host sits on a seat and is not a listener as well.
        QCOMPARE(snap.value()->listenerCount, 1);

        QVERIFY(wait(m_api->requestSeat(room, kBob, QStringLiteral("Bob"), {})));
        snap = wait(m_api->getVoiceRoomSnapshot(room, kBob));
        QCOMPARE(snap.value()->myRequestStatus.value_or(QString()), QStringLiteral("pending"));
        QVERIFY(!wait(m_api->approveSeatRequest(room, kBob, kBob))); // only the host approves
        QVERIFY(wait(m_api->approveSeatRequest(room, kAlice, kBob)));
        snap = wait(m_api->getVoiceRoomSnapshot(room, kBob));
        QCOMPARE(snap.value()->seats.size(), 2);
        QCOMPARE(snap.value()->seats[1].userId, kBob);
        // Taking a seat removes Bob from the listeners, so he is counted in one place at a time.
        QCOMPARE(snap.value()->listenerCount, 0);
        // The second id is the seat and the third is who acts: Alice may mute Bob's seat, but
        // Echo, who is neither its user nor the host, may not.
        QVERIFY(wait(m_api->muteSeat(room, kBob, kAlice)));
        QVERIFY(!wait(m_api->muteSeat(room, kBob, kEcho)));
        QVERIFY(wait(m_api->getVoiceRoomSnapshot(room, kBob)).value()->seats[1].isMuted);
        QVERIFY(wait(m_api->heartbeatSeat(room, kBob)));

        QVERIFY(wait(m_api->sendVoiceRoomMessage(room, kBob, QStringLiteral("Bob"), {}, QStringLiteral("hello"))));
        QVERIFY(wait(m_api->fetchVoiceRoomGiftCatalog()));
        auto gift = wait(m_api->sendVoiceRoomGift(room, kBob, QStringLiteral("Bob"), {}, QStringLiteral("castle"),
                                                  QStringLiteral("城堡"), kAlice));
        QVERIFY(gift.ok);
        // The castle has used up so much of Bob's coins that even a rose is refused. The refused
        // gift must not be counted, so the total below stays at the castle's 1000.
        gift = wait(m_api->sendVoiceRoomGift(room, kBob, QStringLiteral("Bob"), {}, QStringLiteral("rose"), {}, kAlice));
        QVERIFY(!gift.ok && gift.insufficientCoins);
        snap = wait(m_api->getVoiceRoomSnapshot(room, kBob));
        QCOMPARE(snap.value()->totalGiftCoins, 1000);
        QCOMPARE(snap.value()->giftReceivedRankings.first().userId, kAlice);
        QCOMPARE(snap.value()->messages.last().type, QStringLiteral("system"));
        QTRY_VERIFY(aliceEvents.contains(QStringLiteral("gift_sent")));
        // No wait is needed here: the message was sent before the gift, whose event has already
        // arrived.
        QVERIFY(aliceEvents.contains(QStringLiteral("message")));

        QVERIFY(wait(m_api->leaveSeat(room, kBob, kBob)));
        QCOMPARE(wait(m_api->getVoiceRoomSnapshot(room, kBob)).value()->seats.size(), 1);
        QVERIFY(wait(m_api->startAudioLiveEgress(room, kAlice)));
        QVERIFY(wait(m_api->getVoiceRoomSnapshot(room, kBob)).value()->isLive());
        QVERIFY(!wait(m_api->stopAudioLiveEgress(room, kBob)));
        ws.close();
    }

    void selfMuteIsNotTheHostsMute_data()
    {
        // Steps on Bob's seat: (operator, mute or unmute, accepted), then the seat's host mute.
        QTest::addColumn<QStringList>("steps");
        // The expected isMuted of Bob's seat at the end, which reports a mute by the host and not
        // one of his own.
        QTest::addColumn<bool>("hostMuted");
        QTest::newRow("self mute, self unmute") << QStringList{"bob mute ok", "bob unmute ok"} << false;
        QTest::newRow("self mute is not a host mute") << QStringList{"bob mute ok"} << false;
        QTest::newRow("host mute holds against the user") << QStringList{"alice mute ok", "bob unmute refused"} << true;
        QTest::newRow("host mute over a self mute") << QStringList{"bob mute ok", "alice mute ok", "bob unmute refused"}
                                                    << true;
        QTest::newRow("host lifts the mute") << QStringList{"alice mute ok", "alice unmute ok", "bob unmute ok"}
                                             << false;
    }

    // Plays each row's steps in order and compares every answer, then reads the seat once. A
    // refused step is part of the rule, so it must return false and leave the host's mute in
    // place.
    void selfMuteIsNotTheHostsMute()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, hostMuted);
        start();
        const QString room = DevMeetingService::kVoiceRoomId;
        // An invitation from the host seats Bob directly, with no request or approval.
        QVERIFY(wait(m_api->inviteToSeat(room, kAlice, kBob, QStringLiteral("Bob"), {})));
        for (const QString &step : steps) {
            // "bob unmute refused" becomes Bob's id, unmuteSeat() and an expected false; the step
            // passes when the call's result equals whether the third word is "ok".
            const QStringList w = step.split(u' ');
            const QString op = w[0] == u"bob" ? kBob : kAlice;
            const bool ok = w[1] == u"mute" ? wait(m_api->muteSeat(room, kBob, op)) : wait(m_api->unmuteSeat(room, kBob, op));
            QVERIFY2(ok == (w[2] == u"ok"), qPrintable(step));
        }
        const auto snap = wait(m_api->getVoiceRoomSnapshot(room, kBob));
        QCOMPARE(snap.value()->seats.last().userId, kBob);
        QCOMPARE(snap.value()->seats.last().isMuted, hostMuted);
        // The host's own switch never reads as a host mute either.
        QVERIFY(wait(m_api->muteSeat(room, kAlice, kAlice)));
        QVERIFY(wait(m_api->heartbeatSeat(room, kAlice)));
        QVERIFY(!wait(m_api->getVoiceRoomSnapshot(room, kBob)).value()->seats.first().isMuted);
    }

    // Tells a lost connection from a departure. A closed socket alone keeps the host on her seat
    // while her heartbeat is fresh, but an explicit leave takes her off at once, however recent
    // the heartbeat.
    void hostLeavingHerSeatLeavesTheRoom()
    {
        start();
        const QString id = DevMeetingService::kVoiceRoomId;
        QStringList bobEvents;
        auto alice = openSocket(kAlice);
        QVERIFY(alice);
        auto bob = openSocket(kBob, &bobEvents);
        QVERIFY(bob);
        wait(m_api->joinAsListener(id, kBob, QStringLiteral("Bob"), {}));
        // This heartbeat keeps Alice online after her socket closes. The test runs on the real
        // clock, so the next snapshot has to come within hostOnlineMs.
        QVERIFY(wait(m_api->heartbeatSeat(id, kAlice)));
        closeSocket(alice);
        // Her socket went but her heartbeat is fresh: she may only have lost her connection.
        VoiceRoomSnapshot snap = room(kBob);
        QVERIFY(snap.hostOnline);
        QCOMPARE(seatUsers(snap), QStringList{kAlice});

        // Cleared so that the seat_changed awaited below can only come from what follows, not from
        // the earlier joins.
        bobEvents.clear();
        QVERIFY(wait(m_api->leaveSeat(id, kAlice, kAlice)));
        snap = room(kBob);
        QVERIFY(!snap.hostOnline);
        QCOMPARE(seatUsers(snap), QStringList());
        QCOMPARE(listenerUsers(snap), QStringList{kBob});
        QTRY_VERIFY(bobEvents.contains(QStringLiteral("seat_changed")));

        // Back in the room, she is on her seat again.
        alice = openSocket(kAlice);
        QVERIFY(alice);
        // The socket alone seats her; a host sends no seat request.
        QCOMPARE(seatUsers(room(kBob)), QStringList{kAlice});
    }

    // With T as the seat timeout, the service restarts 10T after Bob was seated. He keeps the seat
    // until T after that start and loses it 1 ms later.
    void seatWithoutHeartbeatAfterRestart()
    {
        const QString id = DevMeetingService::kVoiceRoomId;
        // Taken from the default options, so the test follows when the default changes.
        const qint64 timeoutMs = DevMeetingService::Options{}.seatTimeoutMs;
        start(clocked());
        QVERIFY(wait(m_api->requestSeat(id, kBob, QStringLiteral("Bob"), {})));
        QVERIFY(wait(m_api->approveSeatRequest(id, kAlice, kBob)));

        // Heartbeats are not kept over a restart: a seat is counted from the start.
        m_now += 10 * timeoutMs;
        start(clocked());
        m_now += timeoutMs;
        // Alice is already missing: without socket or heartbeat she is held only for hostOnlineMs,
        // so this check relies on that being shorter than the seat timeout.
        QCOMPARE(seatUsers(room()), (QStringList{kBob}));
        m_now += 1;
        QCOMPARE(seatUsers(room()), QStringList());
        // A heartbeat keeps a seat but cannot win back one that was freed.
        QVERIFY(!wait(m_api->heartbeatSeat(id, kBob)));
        // A restart gives stored seats a fresh timeout, so Bob would reappear here if his removal
        // had not been saved.
        start(clocked()); // the freed seat is stored (the host is counted from the start)
        QCOMPARE(seatUsers(room()), QStringList{kAlice});
    }

    void listenerBackAfterRestart()
    {
        const QString id = DevMeetingService::kVoiceRoomId;
        const qint64 graceMs = DevMeetingService::Options{}.listenerGraceMs;
        start(clocked());
        auto bob = openSocket(kBob);
        QVERIFY(bob);
        wait(m_api->joinAsListener(id, kBob, QStringLiteral("Bob"), {}));
        // One past the grace, so from here only the open socket can keep Bob listed.
        m_now += graceMs + 1; // her join is older than the grace; her socket holds her
        QCOMPARE(listenerUsers(room()), QStringList{kBob});

        // The service goes down under her socket; the grace runs from its start.
        start(clocked());
        bob.reset(); // her client tries the old port; a new socket stands for her coming back
        // Exactly the grace after the restart, with no socket: the last moment at which Bob is
        // still listed without one.
        m_now += graceMs;
        QCOMPARE(listenerUsers(room()), QStringList{kBob});
        bob = openSocket(kBob);
        QVERIFY(bob);
        // Now past the grace that began at the restart, so it is the new socket that holds him.
        m_now += 1;
        QCOMPARE(listenerUsers(room()), QStringList{kBob});

        // Her socket goes without a leave: listed through the grace, from when it went.
        m_now += 10 * graceMs;
        closeSocket(bob);
        m_now += graceMs;
        QCOMPARE(listenerUsers(room()), QStringList{kBob});
        m_now += 1;
        QCOMPARE(listenerUsers(room()), QStringList());
    }

    void liveEndsOnceTheHostIsGone_data()
    {
        QTest::addColumn<bool>("hostSocket");
        QTest::addColumn<bool>("heartbeat"); // half the time in, she beats once
        QTest::newRow("no socket, no heartbeat since the start") << false << false;
        QTest::newRow("no socket, counted from her heartbeat") << false << true;
        QTest::newRow("her socket is open") << true << false;
    }

    // Checks the last millisecond at which the live still runs and the first at which it is over.
    // With a limit of 60000 ms, the heartbeat row beats at 30000, is still live at 90000 and has
    // ended at 90001.
    void liveEndsOnceTheHostIsGone()
    {
        QFETCH(bool, hostSocket);
        QFETCH(bool, heartbeat);
        const QString id = DevMeetingService::kVoiceRoomId;
        const qint64 onlineMs = DevMeetingService::Options{}.hostOnlineMs;
        start(clocked());
        QStringList bobEvents;
        auto bob = openSocket(kBob, &bobEvents);
        QVERIFY(bob);
        std::unique_ptr<VoiceRoomRealtimeService> alice;
        if (hostSocket) {
            alice = openSocket(kAlice);
            QVERIFY(alice);
        }
        // Going live needs no socket of the host; without one, her time runs from the service's
        // start or her last heartbeat.
        QVERIFY(wait(m_api->startAudioLiveEgress(id, kAlice)));
        if (heartbeat) {
            m_now += onlineMs / 2;
            QVERIFY(wait(m_api->heartbeatSeat(id, kAlice)));
        }
        m_now += onlineMs;
        VoiceRoomSnapshot snap = room();
        QVERIFY(snap.isLive() && snap.hostOnline);

        bobEvents.clear();
        // With a socket the limit does not apply, so a long wait must change nothing; without one,
        // a single millisecond decides.
        m_now += hostSocket ? 10 * onlineMs : 1;
        snap = room();
        if (hostSocket) {
            QVERIFY(snap.isLive() && snap.hostOnline);
            return;
        }
        // Ended as by her own stop: the room is told, and reads that she is gone.
        QVERIFY(!snap.isLive() && !snap.hostOnline);
        QTRY_VERIFY(bobEvents.contains(QStringLiteral("live_status")));

        // Back in the room, she goes live again.
        alice = openSocket(kAlice);
        QVERIFY(alice);
        QVERIFY(wait(m_api->startAudioLiveEgress(id, kAlice)));
        // Far past the limit again: the new socket holds the live, not the time since she started
        // it.
        m_now += 10 * onlineMs;
        QVERIFY(room().isLive());
    }

    void hostAcrossARestart_data()
    {
        QTest::addColumn<bool>("leaves"); // right after the restart, without stopping her live
        QTest::newRow("stays away") << false;
        QTest::newRow("leaves at once") << true;
    }

    // A restart closes the host's socket without her having left. She gets a full hostOnlineMs
    // from the new start to come back, and her live goes on meanwhile, unless she leaves
    // explicitly.
    void hostAcrossARestart()
    {
        QFETCH(bool, leaves);
        const QString id = DevMeetingService::kVoiceRoomId;
        const qint64 onlineMs = DevMeetingService::Options{}.hostOnlineMs;
        start(clocked());
        auto alice = openSocket(kAlice);
        QVERIFY(alice);
        QVERIFY(wait(m_api->heartbeatSeat(id, kAlice)));
        QVERIFY(wait(m_api->startAudioLiveEgress(id, kAlice)));
        // Her heartbeat is long out of date by now, so a service that counted from it after the
        // restart would drop her at once.
        m_now += 10 * onlineMs; // her socket holds her

        // The service goes down under her socket, which is not back yet.
        start(clocked());
        // The old client is removed so that it cannot reconnect and hold her in the room during
        // the checks.
        alice.reset();
        if (leaves) {
            // The new service has never seen a socket of hers, yet her leave must take effect,
            // ending the live as well as freeing the seat.
            QVERIFY(wait(m_api->leaveSeat(id, kAlice, kAlice)));
            const VoiceRoomSnapshot snap = room();
            QVERIFY(!snap.hostOnline && !snap.isLive());
            QCOMPARE(seatUsers(snap), QStringList());
            return;
        }
        // Her time in the room counts from the start.
        m_now += onlineMs;
        VoiceRoomSnapshot snap = room();
        QVERIFY(snap.hostOnline && snap.isLive());
        QCOMPARE(seatUsers(snap), QStringList{kAlice});
        m_now += 1;
        snap = room();
        QVERIFY(!snap.hostOnline && !snap.isLive());
        QCOMPARE(seatUsers(snap), QStringList());
    }

    void offTheSeat_data()
    {
        QTest::addColumn<QString>("operatorId");
        QTest::addColumn<bool>("leavesTheRoom"); // her socket closes before the seat's leave, as a leaving client does
        QTest::addColumn<bool>("listed");
        QTest::newRow("removed by the host") << kAlice << false << true;
        QTest::newRow("leaves the seat") << kBob << false << true;
        QTest::newRow("leaves the room") << kBob << true << false;
    }

    // Whoever gives up a seat goes back to the listeners if still in the room. The open socket
    // decides that, not who ended the seat, so removal by the host and Bob's own leave give the
    // same result.
    void offTheSeat()
    {
        QFETCH(QString, operatorId);
        QFETCH(bool, leavesTheRoom);
        QFETCH(bool, listed);
        start();
        const QString id = DevMeetingService::kVoiceRoomId;
        auto alice = openSocket(kAlice);
        QVERIFY(alice);
        auto bob = openSocket(kBob);
        QVERIFY(bob);
        wait(m_api->joinAsListener(id, kBob, QStringLiteral("Bob"), {}));
        QVERIFY(wait(m_api->requestSeat(id, kBob, QStringLiteral("Bob"), {})));
        QVERIFY(wait(m_api->approveSeatRequest(id, kAlice, kBob)));
        VoiceRoomSnapshot snap = room(kAlice);
        QCOMPARE(seatUsers(snap), (QStringList{kAlice, kBob}));
        QCOMPARE(listenerUsers(snap), QStringList());

        // The order matters: with the socket already closed when the seat is given up, Bob must
        // not turn up as a listener.
        if (leavesTheRoom)
            closeSocket(bob);
        QVERIFY(wait(m_api->leaveSeat(id, kBob, operatorId)));
        snap = room(kAlice);
        QCOMPARE(seatUsers(snap), QStringList{kAlice});
        QCOMPARE(listenerUsers(snap), listed ? QStringList{kBob} : QStringList());
        QCOMPARE(snap.listenerCount, listed ? 1 : 0);
    }

    void tokens()
    {
        start();
        const QString room = DevMeetingService::kVoiceRoomId;
        const auto none = wait(m_api->getVoiceRoomLiveKitToken(room, kBob, QStringLiteral("Bob"), QStringLiteral("audience")));
        // Without a LiveKit setup the request still succeeds, with an empty token and address, so
        // a client has to check for that.
        QVERIFY(none && none->token().isEmpty() && none->url().isEmpty()); // no media server

        start({.livekitUrl = QStringLiteral("ws://127.0.0.1:7880"), .livekitSecret = QStringLiteral("s3cret")});
        const auto t = wait(m_api->getVoiceRoomLiveKitToken(room, kBob, QStringLiteral("Bob"), QStringLiteral("speaker")));
        QVERIFY(t);
        QCOMPARE(t->url(), QStringLiteral("ws://127.0.0.1:7880"));
        // A LiveKit token is a JWT: header, claims and signature, each in base64url and joined by
        // dots.
        const QList<QByteArray> parts = t->token().toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        // The signature covers the first two parts as they are sent, still encoded and with the
        // dot between them; hashing the decoded JSON would not match.
        const QByteArray mac = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], "s3cret", QCryptographicHash::Sha256);
        // JWT drops the padding: the 32 bytes of the MAC become 43 characters and not 44 with a
        // trailing "=".
        QCOMPARE(parts[2], mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const Json claims = *qv::json::parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding));
        QCOMPARE(claims["sub"].get<std::string>(), "100002");
        QCOMPARE(claims["video"]["room"].get<std::string>(), "voice-room-" + room.toStdString());
        QCOMPARE(claims["video"]["canPublish"].get<bool>(), false); // asked as speaker, but not on a seat
        // Unlike the speaker role, which is granted without the right to publish, the host role is
        // refused outright to anyone but the host.
        QVERIFY(!wait(m_api->getVoiceRoomLiveKitToken(room, kBob, QStringLiteral("Bob"), QStringLiteral("host"))));
        QVERIFY(wait(m_api->getVoiceRoomLiveKitToken(room, kAlice, QStringLiteral("Alice"), QStringLiteral("host"))));
        QVERIFY(wait(m_api->getCallToken(kAlice, kBob, QStringLiteral("Alice"), false)));
    }
};

QV_TEST_GUILESS_MAIN(TestDevMeetingService)

} // namespace tst_dev_meeting_service

#include "tst_dev_meeting_service.moc"
