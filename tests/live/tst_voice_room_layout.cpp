/*
 * Checks the voice room's layout rules as plain functions: sizes by width, who sits in which seat
 * slot, when a seat reads muted, and which banner and chat hint appear. Each test builds its own
 * snapshot or flags, calls one rule and compares the returned value, so no state passes between
 * tests. The seat tests feed a snapshot plus the viewer's identity to seatSlots and read the slots
 * by seat index. The banner and microphone tests run once for each row of their _data tables.
 */
#include "app/live/voice_room/voice_room_layout.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_voice_room_layout {

using namespace VoiceRoomLayout;
using S = VoiceRoomConnectionState;


class TestVoiceRoomLayout : public QObject
{
    Q_OBJECT
private slots:
    void breakpointAndTiles()
    {
        // 900 itself already counts as wide; 899 is the last narrow value.
        QVERIFY(wide(900));
        QVERIFY(!wide(899));
        // The tile does not grow in proportion to the argument: 400 gives 88, 480 gives 108, and
        // 1000, more than double that, only 116.
        QCOMPARE(seatTileSize(400), 88);
        QCOMPARE(seatTileSize(1000), 116);
        QCOMPARE(seatTileSize(480), 108);
    }

    void seats()
    {
        // No snapshot: 8 free seats.
        auto slots_ = seatSlots(std::nullopt, true, QStringLiteral("h"), QStringLiteral("H"));
        // Even with the viewer as host, seat 0 stays free here: the host is only placed once there
        // is a snapshot.
        QCOMPARE(slots_.size(), 8);
        QVERIFY(!slots_[0]);

        VoiceRoomSnapshot s;
        s.seatCount = 4;
        VoiceRoomSeat far;
        // Index 6 lies outside the 4 seats, so this seat must be dropped without lengthening the
        // result.
        far.seatIndex = 6;
        far.userId = QStringLiteral("x");
        VoiceRoomSeat two;
        two.seatIndex = 2;
        two.userId = QStringLiteral("y");
        // Deliberately out of order: a seat's slot comes from its seatIndex, not its place in the
        // list, so "y" lands in slot 2 although it is second.
        s.seats = {far, two};
        slots_ = seatSlots(s, false, QStringLiteral("v"), QString());
        QCOMPARE(slots_.size(), 4);
        QCOMPARE(slots_[2]->userId, QStringLiteral("y"));
        QVERIFY(!slots_[0]);
        // The host without a seat of their own sits on a free seat 0 ...
        slots_ = seatSlots(s, true, QStringLiteral("h"), QStringLiteral("H"));
        QVERIFY(slots_[0] && slots_[0]->isHost() && slots_[0]->userId == QStringLiteral("h"));
        // ... and nowhere when seat 0 is taken.
        VoiceRoomSeat zero;
        zero.seatIndex = 0;
        zero.userId = QStringLiteral("z");
        s.seats.append(zero);
        slots_ = seatSlots(s, true, QStringLiteral("h"), QStringLiteral("H"));
        QCOMPARE(slots_[0]->userId, QStringLiteral("z"));
    }

    // The viewer's own seat shows the viewer's microphone switch; the others
    // show what the snapshot says.
    void ownSeatShowsOwnMicrophone_data()
    {
        // The expected ownMuted is the reverse of micOn in each row, whether the viewer has a seat
        // in the snapshot or is the host without one.
        QTest::addColumn<bool>("viewerIsHost");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<bool>("ownMuted");
        QTest::newRow("speaker, mic on") << false << true << false;
        QTest::newRow("speaker, mic off") << false << false << true;
        QTest::newRow("host stand-in seat, mic on") << true << true << false;
        QTest::newRow("host stand-in seat, mic off") << true << false << true;
    }
    void ownSeatShowsOwnMicrophone()
    {
        QFETCH(bool, viewerIsHost);
        QFETCH(bool, micOn);
        QFETCH(bool, ownMuted);
        const QString me = QStringLiteral("me");
        VoiceRoomSnapshot s;
        s.hostId = viewerIsHost ? me : QStringLiteral("h");
        VoiceRoomSeat other;
        other.seatIndex = 1;
        other.userId = QStringLiteral("o");
        VoiceRoomSeat mutedOther = other;
        mutedOther.seatIndex = 3;
        mutedOther.userId = QStringLiteral("m");
        mutedOther.isMuted = true;
        VoiceRoomSeat selfMutedOther = other; // switched off by its own user
        selfMutedOther.seatIndex = 4;
        selfMutedOther.userId = QStringLiteral("s");
        selfMutedOther.selfMuted = true;
        s.seats = {other, mutedOther, selfMutedOther};
        int own = 0; // the host's stand-in seat
        if (!viewerIsHost) {
            VoiceRoomSeat mine;
            // Seat 2 is the gap between the others at 1, 3 and 4; the chained assignment keeps own
            // on the same index.
            mine.seatIndex = own = 2;
            mine.userId = me;
            s.seats.append(mine); // the snapshot has not (yet) marked it
        }
        const auto slots_ = seatSlots(s, viewerIsHost, me, QStringLiteral("Me"), micOn);
        // Must come before the lines below: a failed QVERIFY leaves the test, so an empty slot is
        // not dereferenced.
        QVERIFY(slots_[own] && slots_[own]->userId == me);
        QCOMPARE(slots_[own]->shownMuted(), ownMuted);
        QVERIFY(!slots_[own]->isMuted); // never taken for the host's mute
        // With micOn false this seat still reads open, so the viewer's switch must not spread to
        // other people's seats.
        QVERIFY(!slots_[1]->shownMuted());
        QVERIFY(slots_[3]->shownMuted());
        QVERIFY(slots_[4]->shownMuted());
    }

    void banner_data()
    {
        QTest::addColumn<S>("state");
        QTest::addColumn<bool>("onSeat");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("liveEnded");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("text");
        // Live, seated and with a track, yet the lost connection decides the text.
        QTest::newRow("disconnected") << S::Disconnected << true << true << true << false << 1
                                      << "连接已断开，点击右上角关闭后重新进入";
        QTest::newRow("connecting") << S::Connecting << false << false << false << false << 0 << "连接中...";
        QTest::newRow("reconnecting") << S::Reconnecting << false << false << false << false << 0 << "网络不佳，重连中...";
        // Differs from the listening row only in tracks: 0 gives the buffering text, 2 gives none.
        QTest::newRow("buffering") << S::Connected << false << false << true << false << 0 << "缓冲中...";
        QTest::newRow("listening") << S::Connected << false << false << true << false << 2 << "";
        QTest::newRow("ended") << S::Connected << false << false << false << true << 0 << "直播已结束";
        QTest::newRow("waiting") << S::Connected << true << false << false << false << 0 << "等待主播开启音频";
        // Same flags as the waiting row except host, who is not told to wait for themselves.
        QTest::newRow("host idle") << S::Connected << true << true << false << false << 0 << "";
    }
    void banner()
    {
        QFETCH(S, state);
        QFETCH(bool, onSeat);
        QFETCH(bool, host);
        QFETCH(bool, live);
        QFETCH(bool, liveEnded);
        QFETCH(int, tracks);
        QFETCH(QString, text);
        // The values are matched by position and four neighbouring ones are bool, so a swapped
        // pair would still compile.
        const auto b = statusBanner({state, onSeat, host, live, liveEnded, tracks});
        // No banner counts as empty text, which is what the rows with "" expect.
        QCOMPARE(b ? b->text : QString(), text);
    }

    void hints()
    {
        // The first flag outranks the others: with both of them true it still gives the ended
        // text, while false, true, true below gives the normal hint.
        QCOMPARE(chatHint(true, true, true).key, QStringLiteral("live.endedSnack"));
        QVERIFY(chatHint(true, false, false).disabled);
        QCOMPARE(chatHint(false, true, false).key, QStringLiteral("live.chatMuted"));
        QCOMPARE(chatHint(false, true, true).key, QStringLiteral("live.chatHint"));
        QVERIFY(!chatHint(false, true, true).disabled);
    }
};

QV_TEST_GUILESS_MAIN(TestVoiceRoomLayout)

} // namespace tst_voice_room_layout

#include "tst_voice_room_layout.moc"
