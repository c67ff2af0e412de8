/*
 * Runs VoiceRoomRtcService against a fake bus: joining by role, switching the microphone,
 * reconnecting, leaving, and overlapping calls. Each case builds its own FakeRtcBus and hands the
 * service bus.factory(), so no room or member carries over to the next case. Calls go in through
 * the service's tasks, and outcomes are read both from the service's getters and from the bus's
 * member list. Changes that start on the bus reach the service later, so they are polled with
 * QTRY_COMPARE.
 */
#include "fakes/rtc/fake_rtc_room.h"
#include "app/live/voice_room/voice_room_rtc_service.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_voice_room_rtc {

namespace {

// Runs an event loop until the task is done and returns its result. For a Task<void> the same
// return statement compiles, because a template may return a void expression.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

const QString kRoom = QStringLiteral("voice-room-1");

// Joins and notes the outcome as `tag` (or -`tag`).
QCoro::Task<void> joinAndNote(VoiceRoomRtcService *rtc, QString url, QString token, VoiceRoomRtcRole role, int tag,
                              QList<int> *order)
{
    // url and token are taken by value, so the coroutine keeps its own copies while suspended
    // here. rtc and order are plain pointers and must outlive the task.
    const VoiceRoomRtcResult r = co_await rtc->joinRoom(url, token, role);
    // Appended only after the join has ended, so the list shows the order of completion. A failed
    // second join would leave -2 instead of 2.
    order->append(r.ok ? tag : -tag);
}

} // namespace

// The voice room's audio on the fake LiveKit bus.
class TestVoiceRoomRtc : public QObject
{
    Q_OBJECT
private slots:
    void missingCredentials()
    {
        FakeRtcBus bus;
        VoiceRoomRtcService rtc(bus.factory());
        QVERIFY(wait(rtc.joinRoom(bus.url(), bus.issueToken(kRoom, QStringLiteral("1")), VoiceRoomRtcRole::Audience)).ok);
        // The empty token has to be refused before the service gives up its present room, or the
        // member list below would be empty.
        const VoiceRoomRtcResult r = wait(rtc.joinRoom(bus.url(), QString(), VoiceRoomRtcRole::Host));
        QVERIFY(!r.ok);
        QCOMPARE(r.message.value_or(QString()), QStringLiteral("连麦凭证缺失"));
        QVERIFY(rtc.isConnected()); // the room joined before is untouched
        QCOMPARE(bus.members(kRoom), QStringList{QStringLiteral("1")});
    }

    void rolesAndMicrophone()
    {
        FakeRtcBus bus;
        VoiceRoomRtcService listener(bus.factory());
        VoiceRoomRtcService speaker(bus.factory());
        QVERIFY(wait(listener.joinRoom(bus.url(), bus.issueToken(kRoom, QStringLiteral("1")), VoiceRoomRtcRole::Audience)).ok);
        // The role decides the microphone at joining: Audience leaves it off, Speaker below turns
        // it on without a call to setMicEnabled().
        QVERIFY(!listener.isMicEnabled());
        QCOMPARE(listener.connectionState(), VoiceRoomConnectionState::Connected);
        QVERIFY(wait(speaker.joinRoom(bus.url(), bus.issueToken(kRoom, QStringLiteral("2")), VoiceRoomRtcRole::Speaker)).ok);
        QVERIFY(speaker.isMicEnabled());
        QTRY_COMPARE(listener.remoteAudioTrackCount(), 1);
        QVERIFY(wait(speaker.setMicEnabled(false)).ok);
        QVERIFY(!speaker.isMicEnabled());
        // Set only after the speaker has joined, so the failure hits setMicEnabled() and not the
        // join.
        bus.setDeviceError(QStringLiteral("2"), QStringLiteral("no microphone"));
        const VoiceRoomRtcResult r = wait(speaker.setMicEnabled(true));
        QVERIFY(!r.ok && r.message == QStringLiteral("no microphone"));
        QVERIFY(speaker.isConnected()); // a microphone failure keeps the connection
        // The counter is static and so shared by the services of the whole process: two of them
        // have joined here and it still reads 1.
        QCOMPARE(VoiceRoomRtcService::clientSetups(), 1);
    }

    void reconnectAndSpeakers()
    {
        FakeRtcBus bus;
        VoiceRoomRtcService rtc(bus.factory());
        QVERIFY(wait(rtc.joinRoom(bus.url(), bus.issueToken(kRoom, QStringLiteral("1")), VoiceRoomRtcRole::Host)).ok);
        bus.startReconnecting(QStringLiteral("1"));
        QTRY_COMPARE(rtc.connectionState(), VoiceRoomConnectionState::Reconnecting);
        bus.finishReconnecting(QStringLiteral("1"));
        QTRY_COMPARE(rtc.connectionState(), VoiceRoomConnectionState::Connected);
        QVERIFY(rtc.isConnected());
        bus.setActiveSpeakers(kRoom, {QStringLiteral("1")});
        QTRY_COMPARE(rtc.speakingUserIds(), QSet<QString>{QStringLiteral("1")});
        // The speaker set above is not empty at this point, so the check that follows proves that
        // leaving clears it.
        wait(rtc.leaveRoom());
        QVERIFY(rtc.speakingUserIds().isEmpty());
        QVERIFY(!rtc.hasRoom());
        QVERIFY(bus.members(kRoom).isEmpty());
    }

    void leaveWithoutRoom()
    {
        FakeRtcBus bus;
        VoiceRoomRtcService rtc(bus.factory());
        QSignalSpy changed(&rtc, &VoiceRoomRtcService::changed);
        QVERIFY(wait(rtc.leaveRoom()).ok);
        // One notification even though there was nothing to leave. The spy is attached before the
        // call, so an emission made during it is counted as well.
        QCOMPARE(changed.count(), 1);
    }

    void failedJoinIsClean()
    {
        FakeRtcBus bus;
        bus.failConnects(1, QStringLiteral("refused"));
        VoiceRoomRtcService rtc(bus.factory());
        const VoiceRoomRtcResult r = wait(rtc.joinRoom(bus.url(), bus.issueToken(kRoom, QStringLiteral("1")), VoiceRoomRtcRole::Speaker));
        QVERIFY(!r.ok);
        QCOMPARE(r.message.value_or(QString()), QStringLiteral("refused"));
        QCOMPARE(rtc.connectionState(), VoiceRoomConnectionState::Disconnected);
        // A failed join must also drop the room it was setting up, not just report Disconnected.
        QVERIFY(!rtc.hasRoom());
    }

    // Two joins asked for at once run one after the other (the second leaves
    // the first room before it connects); a leave asked for while a join
    // connects runs after it, so nothing stays joined.
    void serialisedJoins()
    {
        FakeRtcBus bus;
        // Keeps a join busy long enough for the next call to arrive while it is still connecting.
        bus.setConnectDelayMs(60);
        VoiceRoomRtcService rtc(bus.factory());
        const QString token = bus.issueToken(kRoom, QStringLiteral("1"));
        QList<int> order;
        auto first = joinAndNote(&rtc, bus.url(), token, VoiceRoomRtcRole::Audience, 1, &order);
        // A QCoro task starts running when it is called, so both joins are under way before the
        // first waitFor().
        auto second = joinAndNote(&rtc, bus.url(), token, VoiceRoomRtcRole::Speaker, 2, &order);
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCOMPARE(order, (QList<int>{1, 2}));
        QCOMPARE(bus.roomsMade(), 2);
        QCOMPARE(bus.members(kRoom), QStringList{QStringLiteral("1")});
        // Audience leaves the microphone off, so this shows that the Speaker join is the one in
        // force at the end.
        QVERIFY(rtc.isMicEnabled());

        auto join = rtc.joinRoom(bus.url(), token, VoiceRoomRtcRole::Host);
        // Asked for before the join is awaited. Run ahead of that join, it would leave only the
        // older room and the Host join would stay connected.
        auto leave = rtc.leaveRoom();
        QCoro::waitFor(join);
        QCoro::waitFor(leave);
        QVERIFY(!rtc.hasRoom());
        QVERIFY(bus.members(kRoom).isEmpty());
    }
};

QV_TEST_GUILESS_MAIN(TestVoiceRoomRtc)

} // namespace tst_voice_room_rtc

#include "tst_voice_room_rtc.moc"
