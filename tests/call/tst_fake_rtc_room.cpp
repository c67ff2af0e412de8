// The in-process RTC bus: two rooms see each other as a LiveKit server shows
// them; scripted faults leave no member behind.
#include "fakes/rtc/fake_rtc_room.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_fake_rtc_room {

// Runs rooms made by a FakeRtcBus through connecting, publishing, muting, traffic, reconnecting
// and leaving, and checks both a room's own state and what the other member sees. Each test builds
// its own bus, so no member or scripted fault carries over to the next. Calls that return a task
// are run to their end with QCoro::waitFor, and effects that may reach the other side later are
// polled with QTRY_COMPARE. A QSignalSpy records only from its construction on, so each one is
// made before the step it measures.
class TstFakeRtcRoom : public QObject
{
    Q_OBJECT
private slots:
    void twoRoomsSeeEachOther();
    void refusedConnectsLeaveNoMember_data();
    void refusedConnectsLeaveNoMember();
    void dropAndReconnect();
    void trackSourceNames();
};

// The LiveKit names of track sources, which the web room reads and the fake's track ids carry.
void TstFakeRtcRoom::trackSourceNames()
{
    // Each pair is checked in both directions, so a name that is written but not read back, or the
    // reverse, fails here.
    const QList<QPair<RtcTrackSource, QString>> names{{RtcTrackSource::Camera, "camera"},
                                                      {RtcTrackSource::Microphone, "microphone"},
                                                      {RtcTrackSource::ScreenShare, "screen_share"},
                                                      {RtcTrackSource::ScreenShareAudio, "screen_share_audio"}};
    for (const auto &[source, name] : names) {
        QCOMPARE(rtcTrackSourceName(source), name);
        QCOMPARE(rtcTrackSourceFrom(name), source);
    }
    QCOMPARE(rtcTrackSourceName(RtcTrackSource::Unknown), QStringLiteral("unknown"));
    // The lookup takes whole names in exact case: "Camera" and the shortened "screen" both give
    // Unknown instead of the nearest source.
    for (const QString &other : {QString(), QStringLiteral("unknown"), QStringLiteral("Camera"), QStringLiteral("screen")})
        QCOMPARE(rtcTrackSourceFrom(other), RtcTrackSource::Unknown);
    FakeRtcBus bus;
    auto a = bus.makeRoom(RtcRoomOptions::forRooms());
    QVERIFY(QCoro::waitFor(a->connect(bus.url(), bus.issueToken("room", "7"))).ok);
    QVERIFY(QCoro::waitFor(a->setCameraEnabled(true)).ok);
    // The id is built from the identity in the token and the source name: identity "7" with its
    // camera gives TR_7_camera.
    QCOMPARE(a->localParticipant().publications.last().trackId, QStringLiteral("TR_7_camera"));
}

void TstFakeRtcRoom::twoRoomsSeeEachOther()
{
    FakeRtcBus bus;
    auto a = bus.makeRoom(RtcRoomOptions::forCall());
    auto b = bus.makeRoom(RtcRoomOptions::forCall());
    QVERIFY(QCoro::waitFor(a->connect(bus.url(), bus.issueToken("call_1_2", "1"))).ok);
    QVERIFY(QCoro::waitFor(a->setMicrophoneEnabled(true)).ok);
    // Both spies must exist before B connects, because A's notice and B's subscription to the
    // waiting microphone can arrive while waitFor is still running.
    QSignalSpy joinedA(a.get(), &RtcRoom::participantConnected);
    QSignalSpy subscribedB(b.get(), &RtcRoom::trackSubscribed);
    QVERIFY(QCoro::waitFor(b->connect(bus.url(), bus.issueToken("call_1_2", "2"))).ok);
    QCOMPARE(b->connectionState(), RtcConnectionState::Connected);
    // wait() sees only signals that arrive after it starts. If the join was already signalled
    // during B's connect, it times out with false and the count decides.
    QVERIFY(joinedA.wait(1000) || joinedA.count() == 1);
    QCOMPARE(joinedA.at(0).at(0).toString(), QStringLiteral("2"));
    // B subscribes to A's microphone that was published before it joined.
    QTRY_COMPARE(subscribedB.count(), 1);
    QCOMPARE(b->remoteParticipants().size(), 1);
    QCOMPARE(b->remoteParticipants().at(0).identity, QStringLiteral("1"));
    // The list comparison is ordered, so this also checks that "1" stands before "2".
    QCOMPARE(bus.members("call_1_2"), (QStringList{"1", "2"}));

    // B's camera reaches A as a subscribed camera track with a picture.
    QSignalSpy subscribedA(a.get(), &RtcRoom::trackSubscribed);
    QVERIFY(QCoro::waitFor(b->setCameraEnabled(true)).ok);
    QTRY_COMPARE(subscribedA.count(), 1);
    const QString camera = RtcRoom::firstCameraTrack(a->remoteParticipants());
    QVERIFY(!camera.isEmpty());
    QVERIFY(!a->latestFrame(camera).isNull());
    // A has published only a microphone, so the same lookup from B's side finds no camera.
    QVERIFY(RtcRoom::firstCameraTrack(b->remoteParticipants()).isEmpty());

    // Muting is seen as muted, not as gone.
    QSignalSpy mutedA(a.get(), &RtcRoom::trackMuted);
    QVERIFY(QCoro::waitFor(b->setCameraEnabled(false)).ok);
    QTRY_COMPARE(mutedA.count(), 1);
    QVERIFY(a->remoteParticipants().at(0).publications.last().muted);

    // The same 1200 bytes must show up twice: as sent in A's first entry and as received in B's
    // remote microphone entry.
    bus.addTraffic("1", RtcTrackSource::Microphone, 1200);
    const auto statsA = QCoro::waitFor(a->stats());
    QCOMPARE(statsA.at(0).bytesSent, 1200);
    const auto statsB = QCoro::waitFor(b->stats());
    bool received = false;
    // The entry is searched for by side and source, so its place in B's list does not matter.
    for (const RtcTrackStats &s : statsB)
        received |= !s.local && s.source == RtcTrackSource::Microphone && s.bytesReceived == 1200;
    QVERIFY(received);

    // Leaving: the other side sees the tracks go, then the participant.
    QSignalSpy leftA(a.get(), &RtcRoom::participantDisconnected);
    QSignalSpy unsubscribedA(a.get(), &RtcRoom::trackUnsubscribed);
    QCoro::waitFor(b->disconnect());
    QTRY_COMPARE(leftA.count(), 1);
    // Read without polling: once the participant is seen to leave, the unsubscribe of its one
    // track, the muted camera, must already have come.
    QCOMPARE(unsubscribedA.count(), 1);
    QVERIFY(a->remoteParticipants().isEmpty());
    QCOMPARE(bus.members("call_1_2"), QStringList{"1"});
}

void TstFakeRtcRoom::refusedConnectsLeaveNoMember_data()
{
    // "fault" picks the branch in the test, and "error" is the exact text the connect must return.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong server") << "url" << "could not establish signal connection: wss://elsewhere.invalid";
    QTest::newRow("unknown token") << "token" << "invalid token";
    QTest::newRow("scripted") << "script" << "could not establish signal connection";
    QTest::newRow("per identity") << "identity" << "boom";
}

void TstFakeRtcRoom::refusedConnectsLeaveNoMember()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    FakeRtcBus bus;
    QString url = bus.url();
    QString token = bus.issueToken("r", "7");
    // Each row spoils one thing and leaves the rest valid. The last branch scripts the row's own
    // error for identity "7", so "boom" must come back unchanged.
    if (fault == u"url")
        url = "wss://elsewhere.invalid";
    else if (fault == u"token")
        token = "nope";
    else if (fault == u"script")
        bus.failConnects(1);
    else
        bus.setConnectError("7", error);
    auto room = bus.makeRoom();
    const RtcResult result = QCoro::waitFor(room->connect(url, token));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QCOMPARE(room->connectionState(), RtcConnectionState::Disconnected);
    // Checks the whole bus and not just room "r": a refused connect may not even leave an empty
    // room.
    QVERIFY(bus.rooms().isEmpty());
    // A room is used once: a second connect on it is refused too.
    QVERIFY(!QCoro::waitFor(room->connect(bus.url(), bus.issueToken("r", "7"))).ok);
}

void TstFakeRtcRoom::dropAndReconnect()
{
    FakeRtcBus bus;
    auto a = bus.makeRoom();
    auto b = bus.makeRoom();
    QVERIFY(QCoro::waitFor(a->connect(bus.url(), bus.issueToken("r", "a"))).ok);
    QVERIFY(QCoro::waitFor(b->connect(bus.url(), bus.issueToken("r", "b"))).ok);
    QSignalSpy reconnecting(a.get(), &RtcRoom::reconnecting);
    QSignalSpy reconnected(a.get(), &RtcRoom::reconnected);
    // State and signal counts for A are compared without waiting, so the bus must apply both steps
    // before its calls return.
    bus.startReconnecting("a");
    QCOMPARE(a->connectionState(), RtcConnectionState::Reconnecting);
    bus.finishReconnecting("a");
    QCOMPARE(a->connectionState(), RtcConnectionState::Connected);
    QCOMPARE(reconnecting.count(), 1);
    QCOMPARE(reconnected.count(), 1);

    QSignalSpy disconnected(a.get(), &RtcRoom::disconnected);
    QSignalSpy leftB(b.get(), &RtcRoom::participantDisconnected);
    bus.drop("a");
    // The dropped room knows at once, while B's notice of it is polled for below.
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(a->connectionState(), RtcConnectionState::Disconnected);
    QTRY_COMPARE(leftB.count(), 1);
    QCOMPARE(bus.members("r"), QStringList{"b"});
    // A destroyed room leaves its room too.
    b.reset();
    // "a" was dropped and "b" was the last member, so room "r" itself must vanish from the bus,
    // although the object a still exists.
    QVERIFY(bus.rooms().isEmpty());
}

QV_TEST_MAIN(TstFakeRtcRoom)

} // namespace tst_fake_rtc_room

#include "tst_fake_rtc_room.moc"
